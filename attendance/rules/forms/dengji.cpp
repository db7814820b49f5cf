/*
 * Builds the registration screen: a person list on top and four tabbed grids of leave, overtime,
 * trip and outing rows below, each grid over its own table model. A change of person reloads all
 * four models, while a change of tab reloads the page that comes up. An edited cell is written to
 * the store by record number and its row is then read back, so the grid shows stored values rather
 * than typed ones. Init() must follow the constructor, since it fills the person list and gives
 * the approver columns their choices.
 */
#include "attendance/rules/forms/dengji.h"

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjlistdelegate.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace attendance::rules::forms {

namespace {

// Serves for display and as the first form tried on input, so a shown value can be entered again
// as it stands. Seconds are not shown, so a time entered this way has none.
const QString kShown = QStringLiteral("yyyy/MM/dd HH:mm");

// A typed start or end: empty, or a date and time of the screen's form.
bool parseTyped(const QString& text, QDateTime* out)
{
    const QString t = text.trimmed();
    // Empty text succeeds with an invalid QDateTime, which is how a time is cleared; data() shows
    // such a value as an empty cell.
    if (t.isEmpty()) {
        *out = QDateTime();
        return true;
    }
    // The first form that fits wins: "2024/3/5 8:30" fails the padded form and passes the second,
    // and "2024/03/05" alone passes the third and means midnight of that day.
    for (const QString& form : { kShown, QStringLiteral("yyyy/M/d H:mm"), QStringLiteral("yyyy/MM/dd") }) {
        const QDateTime d = QDateTime::fromString(t, form);
        if (d.isValid()) {
            *out = d;
            return true;
        }
    }
    // *out is not written on this path, so the caller must test the result before using it.
    return false;
}

const char* const kPageCaptions[4] = { "請假記錄", "加班記錄", "出差記錄", "外出記錄" };

} // namespace

RegistrationModel::RegistrationModel(int page, QObject* parent)
    : QAbstractTableModel(parent)
    , m_page(page)
{
}

// An empty user id, as when no person is selected, empties the page without a query. The model
// reset also drops the grid's current cell, so a caller that wants a row current must set it
// afterwards.
void RegistrationModel::load(const QString& userId)
{
    beginResetModel();
    m_userId = userId;
    m_rows = userId.isEmpty() ? QList<Registration>() : registrationsOf(userId, m_page);
    endResetModel();
}

// Gives 0 for a row outside the list, which deleteRegistration() takes as nothing to delete.
qint64 RegistrationModel::recnoAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).recno : 0;
}

int RegistrationModel::rowOf(qint64 recno) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).recno == recno)
            return i;
    }
    return -1;
}

// Columns 0 to 4 are alike on all pages; from 5 on, the pages without a kind skip that value. On
// page 2 grid column 5 becomes 6 (Approver) and 6 becomes 7 (Reason), while on page 1 column 5
// stays Kind.
int RegistrationModel::columnOf(int gridColumn) const
{
    if (m_page != 1 && gridColumn >= Kind)
        return gridColumn + 1;
    return gridColumn;
}

int RegistrationModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RegistrationModel::columnCount(const QModelIndex& parent) const
{
    // Must agree with columnOf(): the last grid column, 7 on page 1 and 6 on the others, has to
    // map to Reason.
    return parent.isValid() ? 0 : (m_page == 1 ? 8 : 7);
}

QVariant RegistrationModel::data(const QModelIndex& index, int role) const
{
    // The edit role gives the same value as the display role, so a time is edited as the text
    // shown and comes back to setData() as text for parseTyped().
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const Registration& r = m_rows.at(index.row());
    switch (columnOf(index.column())) {
    case Start:
        return r.start.isValid() ? r.start.toString(kShown) : QString();
    case End:
        return r.end.isValid() ? r.end.toString(kShown) : QString();
    case Days:
        return r.length.days;
    case Hours:
        return r.length.hours;
    case Minutes:
        return r.length.minutes;
    case Kind:
        return r.kind;
    case Approver:
        return r.approver;
    case Reason:
        return r.reason;
    default:
        return QVariant();
    }
}

QVariant RegistrationModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headings { QStringLiteral("開始時間"), QStringLiteral("結束時間"), QStringLiteral("天數"),
        QStringLiteral("時數"), QStringLiteral("分數"), QStringLiteral("類型"), QStringLiteral("審核人"),
        QStringLiteral("原因") };
    return headings.value(columnOf(section));
}

Qt::ItemFlags RegistrationModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int c = columnOf(index.column());
    // The length follows from the start and end through refreshRegistrationLength(), so its three
    // columns take no typing.
    if (c != Days && c != Hours && c != Minutes)
        f |= Qt::ItemIsEditable;
    return f;
}

// Writes one cell to the store, then replaces the whole row with what the store holds. Input that
// is refused returns false before any write.
bool RegistrationModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size())
        return false;
    Registration& r = m_rows[index.row()];
    rt::EngineError error;
    bool ok = true;
    switch (columnOf(index.column())) {
    case Start:
    case End: {
        QDateTime when;
        if (!parseTyped(value.toString(), &when)) {
            rt::alert(QStringLiteral("請按 YYYY/MM/DD HH:MM 輸入日期和時間﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION,
                QStringLiteral("信息"));
            return false;
        }
        // Start and End share this branch, and the flag tells the store which one to write. The
        // length is worked out again only when the time itself was saved.
        const bool end = columnOf(index.column()) == End;
        // Leaving the cell brings the length up to date.
        ok = setRegistrationTime(r.recno, end, when, &error) && refreshRegistrationLength(r.recno, &error);
        break;
    }
    case Kind:
        // Text that is not among the leave kinds is dropped without a message and the cell keeps
        // its value.
        if (!leaveKinds().contains(value.toString()))
            return false;
        ok = setRegistrationKind(r.recno, value.toString(), &error);
        break;
    case Approver:
        ok = setRegistrationApprover(r.recno, value.toString(), &error);
        break;
    case Reason:
        ok = setRegistrationReason(r.recno, value.toString(), &error);
        break;
    default:
        return false;
    }
    // A failure does not return here: the time may have been saved although the length refresh
    // failed, so the row is read back in either case.
    if (!ok) {
        rt::alert(QStringLiteral("無法保存登記記錄﹕%1").arg(error.text), rt::MB_OK + rt::MB_ICONSTOP,
            QStringLiteral("信息"));
    }
    // Show what is stored now.
    const qint64 recno = r.recno;
    const QList<Registration> fresh = registrationsOf(m_userId, m_page);
    for (const Registration& f : fresh) {
        if (f.recno == recno)
            r = f;
    }
    // The whole row is announced, not just the edited cell, because a new start or end also
    // changes days, hours and minutes.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return ok;
}

FrmDengji::FrmDengji(QWidget* parent)
    : tormic::MjBaseForm(parent)
{
    setObjectName(QStringLiteral("frmDengji"));
    setWindowTitle(QStringLiteral("用戶請假登記"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    ctoolbar.clear();
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
    resize(900, 600);

    // Each entry pairs a heading with the field name handed to the search and the ShiftPerson
    // member shown in that column.
    m_persons = new ShiftPersonList(this,
        { { QStringLiteral("用戶編號"), QStringLiteral("用户编号"), &ShiftPerson::id },
            { QStringLiteral("用戶姓名"), QStringLiteral("用户姓名"), &ShiftPerson::name },
            { QStringLiteral("性別"), QStringLiteral("性别"), &ShiftPerson::sex },
            { QStringLiteral("用戶工號"), QStringLiteral("用户工号"), &ShiftPerson::jobNumber },
            { QStringLiteral("職務"), QStringLiteral("职务"), &ShiftPerson::title },
            { QStringLiteral("部門編號"), QStringLiteral("部门编号"), &ShiftPerson::department },
            { QStringLiteral("班別"), QStringLiteral("班别"), &ShiftPerson::shift } },
        true);
    // A vertical scroll bar only: the list is as wide as its columns.
    m_persons->grid()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed sections keep a column from being dragged wider than the view, where no horizontal bar
    // could reach the rest.
    m_persons->grid()->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_persons->grid()->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QGroupBox* sortBox = m_persons->makeSortBox();

    m_add = new QPushButton(QIcon(rt::progPath(QStringLiteral("bitmaps/new.bmp"))), QStringLiteral("新增(&N)"), this);
    m_add->setObjectName(QStringLiteral("Command1"));
    m_delete
        = new QPushButton(QIcon(rt::progPath(QStringLiteral("bitmaps/delete.bmp"))), QStringLiteral("刪除(&D)"), this);
    m_delete->setObjectName(QStringLiteral("Command2"));
    auto* find
        = new QPushButton(QIcon(rt::progPath(QStringLiteral("bitmaps/locate.bmp"))), QStringLiteral("尋找"), this);
    find->setObjectName(QStringLiteral("Command4"));
    connect(m_add, &QPushButton::clicked, this, &FrmDengji::addRegistration);
    connect(m_delete, &QPushButton::clicked, this, &FrmDengji::deleteRegistration);
    connect(find, &QPushButton::clicked, this, &FrmDengji::search);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pageframe1"));
    for (int p = 0; p < 4; ++p) {
        auto* page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("Page%1").arg(p + 1));
        // Models count pages from 1, the arrays from 0, so page 1 lives in m_models[0].
        m_models[p] = new RegistrationModel(p + 1, this);
        m_grids[p] = new QTableView(page);
        m_grids[p]->setObjectName(QStringLiteral("grdDengji"));
        m_grids[p]->setModel(m_models[p]);
        m_grids[p]->setSelectionBehavior(QAbstractItemView::SelectItems);
        m_grids[p]->verticalHeader()->hide();
        m_grids[p]->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        // Only page 1 has a Kind column; on the other pages this column number is the approver,
        // which gets its delegate in Init().
        if (p == 0)
            m_grids[p]->setItemDelegateForColumn(
                RegistrationModel::Kind, new tormic::MjListDelegate(leaveKinds(), QString(), this));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(m_grids[p]);
        m_pages->addTab(page, QString::fromUtf8(kPageCaptions[p]));
    }
    // Connected once the four tabs exist, so the currentChanged that the first addTab() emits does
    // not run activatePage() while the models are still being made.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) { activatePage(index + 1); });

    auto* side = new QVBoxLayout;
    side->addWidget(sortBox);
    side->addWidget(m_add);
    side->addWidget(m_delete);
    side->addWidget(find);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_persons->grid(), 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_pages, 1);

    connect(m_persons, &ShiftPersonList::changed, this, &FrmDengji::personChanged);
}

bool FrmDengji::Init()
{
    // Approver is column 6 on page 1 but 5 on the others, which have no Kind before it.
    m_approvers = approverNames();
    // The approver column sits before the reason; its place depends on the page.
    for (int p = 0; p < 4; ++p)
        m_grids[p]->setItemDelegateForColumn(p == 0 ? RegistrationModel::Approver : RegistrationModel::Approver - 1,
            new tormic::MjListDelegate(m_approvers, QString(), this));
    // Must come before the test for rows below. Its changed signal also loads the four pages
    // through personChanged().
    m_persons->reload();
    // Without any person who has a shift there is nothing to register, for the screen's whole life.
    const bool anyone = !m_persons->rows().isEmpty();
    m_add->setEnabled(anyone);
    m_delete->setEnabled(anyone);
    activatePage(1);
    return MjBaseForm::Init();
}

QString FrmDengji::selectedPerson() const
{
    return m_persons->selectedPerson();
}

// Loads all four pages, not just the visible one, so that no model keeps the rows of the person
// selected before.
void FrmDengji::personChanged()
{
    const QString id = selectedPerson();
    for (RegistrationModel* m : m_models)
        m->load(id);
}

QTableView* FrmDengji::pageGrid(int page) const
{
    return page >= 1 && page <= 4 ? m_grids[page - 1] : nullptr;
}

RegistrationModel* FrmDengji::pageModel(int page) const
{
    return page >= 1 && page <= 4 ? m_models[page - 1] : nullptr;
}

int FrmDengji::activePage() const
{
    return m_pages->currentIndex() + 1;
}

// A move from page 1 to page 3 finds index 0, not 2, and calls setCurrentIndex(2). That emits
// currentChanged, which enters here again with page 3; the index now matches, so the nested call
// does not switch again. A click on a tab arrives by the same signal.
void FrmDengji::activatePage(int page)
{
    // Also stops the page 0 that results when the tab widget reports index -1 for no tab.
    if (page < 1 || page > 4)
        return;
    if (m_pages->currentIndex() != page - 1)
        m_pages->setCurrentIndex(page - 1); // comes back here through currentChanged
    colourTabs();
    m_models[page - 1]->load(selectedPerson());
}

void FrmDengji::colourTabs()
{
    // All four are set each time, because the tab that was active before would otherwise stay red.
    for (int i = 0; i < 4; ++i)
        m_pages->tabBar()->setTabTextColor(i, i == m_pages->currentIndex() ? QColor(255, 0, 0) : QColor(128, 128, 128));
}

void FrmDengji::sortBy(int order)
{
    m_persons->sortBy(order);
}

void FrmDengji::addRegistration()
{
    const int row = m_persons->currentRow();
    if (row < 0)
        return; // no person selected: a row without a person would belong to nobody
    const int page = activePage();
    rt::EngineError error;
    // The full qualification is needed, since inside the class the plain name finds this method
    // and not the free function. A record number of 0 is taken as failure.
    const qint64 recno = attendance::rules::addRegistration(m_persons->rows().at(row), page, &error);
    if (recno == 0) {
        rt::alert(QStringLiteral("無法保存登記記錄﹕%1").arg(error.text), rt::MB_OK + rt::MB_ICONSTOP,
            QStringLiteral("信息"));
        return;
    }
    RegistrationModel* model = m_models[page - 1];
    // The reload resets the grid's current cell, and the new row may stand anywhere in the list,
    // so it is found again by its record number.
    model->load(selectedPerson());
    const int at = model->rowOf(recno);
    if (at >= 0)
        m_grids[page - 1]->setCurrentIndex(model->index(at, 0));
}

void FrmDengji::deleteRegistration()
{
    rt::prompter().beep();
    const int answer = rt::prompter().messageBox(
        QStringLiteral("確實要刪除此條請假記錄嗎﹖"), rt::MB_YESNO + rt::MB_ICONQUESTION, QStringLiteral("刪除信息"));
    if (answer != rt::ID_YES)
        return;
    const int page = activePage();
    RegistrationModel* model = m_models[page - 1];
    QTableView* grid = m_grids[page - 1];
    // With no current cell the first row is meant. On an empty page recnoAt(0) gives 0 and the
    // method ends below.
    int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    const qint64 recno = model->recnoAt(row);
    if (recno == 0)
        return;
    rt::EngineError error;
    if (!attendance::rules::deleteRegistration(recno, &error))
        rt::alert(QStringLiteral("無法刪除登記記錄﹕%1").arg(error.text), rt::MB_OK + rt::MB_ICONSTOP,
            QStringLiteral("刪除信息"));
    // Reloaded after a failed delete too, so the grid matches the store. The old row number is
    // then reused: of rows 0 to 4, deleting row 2 leaves 2 current, and deleting row 4 gives
    // qMin(4, 3) = 3.
    model->load(selectedPerson());
    // The next row takes the deleted one's place, or the one before when it was the last.
    if (model->rowCount() > 0)
        grid->setCurrentIndex(model->index(qMin(row, model->rowCount() - 1), 0));
}

void FrmDengji::search()
{
    m_persons->search();
}

} // namespace attendance::rules::forms
