/*
 * Shows one person's swipes and sets the picture filed for the chosen swipe beside the person's
 * photograph. Choosing a person reloads the swipes and the photograph; choosing a swipe loads its
 * picture. Row n of each table stands for element n of m_personRows or m_swipeRows, so table and
 * list must be refilled together. Both refills block the table's signals, so whoever calls them
 * must also update what depends on the new current row. The last list the user moved in decides
 * which one a search filters.
 */
#include "monitor/forms/txsh.h"

#include "monitor/forms/picturebox.h"
#include "monitor/recordview.h"
#include "monitor/videomonitor.h"
#include "platform/runtime/progfolder.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjsearchreportform.h"
#include "shell/forms/peoplewidgets.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace monitor {

namespace {

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Common set-up of both lists. Single selection of whole rows suits the handlers, which look only
// at the current row and not at the column.
QTableWidget* list(QWidget* parent, const QString& name, const QStringList& headings)
{
    auto* grid = new QTableWidget(0, int(headings.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headings);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

// Does nothing when there is no toolbar. Init switches it off and Destroy switches it on again, so
// a screen that was initialised has to reach Destroy.
void setQuickToolBarEnabled(bool enabled)
{
    if (QWidget* bar = tormic::oApp().oQuickToolBar())
        bar->setEnabled(enabled);
}

} // namespace

FrmTxsh::FrmTxsh(QWidget* parent)
    : MjBaseForm(parent)
{
    // Not "frmVerification": the menus must tell this screen from the attendance review.
    setObjectName(QStringLiteral("frmTxsh"));
    setWindowTitle(QStringLiteral("用戶刷卡影像比對"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    ctoolbar.clear();
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    m_persons = list(this, QStringLiteral("Grid1"),
        { QStringLiteral("用戶編號"), QStringLiteral("用戶姓名"), QStringLiteral("用戶工號"), QStringLiteral("部門編號"),
            QStringLiteral("班別") });
    m_swipes = list(this, QStringLiteral("Grid2"), { QStringLiteral("刷卡時間"), QStringLiteral("門編號") });
    for (int c = 0; c < 5; ++c)
        m_persons->setColumnWidth(c, c == 1 ? 90 : 72);
    m_swipes->setColumnWidth(0, 130);
    m_filed = new PictureBox(this);
    m_filed->setObjectName(QStringLiteral("Image1"));
    m_photo = new PictureBox(this);
    m_photo->setObjectName(QStringLiteral("Image2"));
    for (PictureBox* box : { m_filed, m_photo }) {
        box->setFrameShape(QFrame::StyledPanel);
        box->setMinimumSize(200, 160);
    }

    auto* label = new QLabel(QStringLiteral(" 排序方式"), this);
    label->setObjectName(QStringLiteral("Label1"));
    // Receives the address of m_order, so it has to run before the connect below that uses the
    // pointer.
    QGroupBox* group = shell::forms::personSortRow(this, &m_order);
    auto* find = new QPushButton(QStringLiteral("尋找"), this);
    find->setObjectName(QStringLiteral("Command2"));
    find->setIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/locate.bmp"))));
    find->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(group);
    top->addWidget(find);
    top->addStretch();
    auto* pictures = new QVBoxLayout;
    pictures->addWidget(m_filed, 1);
    pictures->addWidget(m_photo, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_persons, 3);
    body->addWidget(m_swipes, 2);
    body->addLayout(pictures, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);
    resize(1000, 560);

    connect(m_order, &QButtonGroup::idClicked, this, &FrmTxsh::setOrder);
    connect(find, &QPushButton::clicked, this, &FrmTxsh::search);
    // A move between cells of one row is ignored; it would otherwise reload the swipes, drop their
    // filter and clear the filed picture.
    connect(m_persons, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
        if (row != previous)
            personChosen();
    });
    connect(m_swipes, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
        if (row != previous)
            swipeChosen();
    });
}

FrmTxsh::~FrmTxsh() = default;

bool FrmTxsh::Init()
{
    // The order matters: loadPersons makes a row current without a signal, and loadSwipes then
    // queries for that person.
    loadPersons();
    loadSwipes();
    setQuickToolBarEnabled(false);
    return MjBaseForm::Init();
}

void FrmTxsh::Destroy()
{
    setQuickToolBarEnabled(true);
    MjBaseForm::Destroy();
}

// Empty when no row is current, as in an empty list, where currentRow gives -1.
QString FrmTxsh::currentPerson() const
{
    const int row = m_persons->currentRow();
    return row >= 0 && row < m_personRows.size() ? m_personRows.at(row).person : QString();
}

void FrmTxsh::loadPersons()
{
    // Read before m_personRows is replaced. Afterwards the table's old row number would index the
    // new list: row 3 could then name someone else.
    const QString keep = currentPerson();
    m_personRows = comparisonPersons(m_option, m_personWhere, m_personBinds);
    // Without this, clearing and refilling the table would run personChosen in the middle of the
    // rebuild.
    const QSignalBlocker block(m_persons);
    m_persons->setRowCount(0);
    // Starts at the first row and moves to the kept person if the loop finds it; -1, for an empty
    // list, leaves no row current.
    int current = m_personRows.isEmpty() ? -1 : 0;
    for (int r = 0; r < m_personRows.size(); ++r) {
        const ComparisonPerson& p = m_personRows.at(r);
        m_persons->insertRow(r);
        const QStringList values { p.person, p.name, p.jobNumber, p.department, p.shift };
        for (int c = 0; c < values.size(); ++c)
            m_persons->setItem(r, c, cell(values.at(c)));
        if (p.person == keep)
            current = r;
    }
    if (current >= 0)
        m_persons->setCurrentCell(current, 0);
}

void FrmTxsh::personChosen()
{
    m_searchSwipes = false;
    const int row = m_persons->currentRow();
    if (row >= 0 && row < m_personRows.size())
        m_photo->showFile(m_personRows.at(row).photo);
    else
        m_photo->clearPicture();
    // Another person: none of the previous person's pictures stays, and all of
    // the new person's swipes show.
    m_filed->clearPicture();
    // Must be emptied before loadSwipes, which queries with whatever filter is stored.
    m_swipeWhere.clear();
    m_swipeBinds.clear();
    loadSwipes();
}

void FrmTxsh::loadSwipes(bool keepChosen)
{
    const int chosenRow = m_swipes->currentRow();
    // A copy, because m_swipeRows is replaced next. The swipe is found again by time and door,
    // since its row can shift: row 5 may become row 1 once a search hides the four before it.
    const std::optional<PersonSwipe> chosen = keepChosen && chosenRow >= 0 && chosenRow < m_swipeRows.size()
        ? std::optional<PersonSwipe>(m_swipeRows.at(chosenRow))
        : std::nullopt;
    m_swipeRows = personSwipes(currentPerson(), m_swipeWhere, m_swipeBinds);
    const QSignalBlocker block(m_swipes);
    m_swipes->setRowCount(0);
    // Stays -1 when there is no swipe to keep or it is no longer listed. No row is then current,
    // so choosing even the first row counts as a change and loads its picture.
    int kept = -1;
    for (int r = 0; r < m_swipeRows.size(); ++r) {
        const PersonSwipe& swipe = m_swipeRows.at(r);
        m_swipes->insertRow(r);
        m_swipes->setItem(r, 0, cell(shownDateTime(swipe.when)));
        m_swipes->setItem(r, 1, cell(swipe.door));
        // The kept < 0 test stops at the first match when two swipes share time and door.
        if (kept < 0 && chosen && swipe.when == chosen->when && swipe.door == chosen->door)
            kept = r;
    }
    // The picture stays only while its swipe is in the list; a swipe the search
    // hid takes its picture with it.
    if (kept >= 0)
        m_swipes->setCurrentCell(kept, 0);
    else if (chosen)
        m_filed->clearPicture();
}

// The picture's path comes from the person and the time of the swipe; the door plays no part in
// it.
void FrmTxsh::swipeChosen()
{
    m_searchSwipes = true;
    const int row = m_swipes->currentRow();
    if (row >= 0 && row < m_swipeRows.size())
        m_filed->showFile(swipePicturePath(currentPerson(), m_swipeRows.at(row).when));
    else
        m_filed->clearPicture();
}

void FrmTxsh::setOrder(int option)
{
    m_option = option;
    // The filter is unchanged and loadPersons finds the current person again by number, so the
    // swipes and pictures are not reloaded. The next search goes to the person list.
    m_searchSwipes = false;
    loadPersons();
}

void FrmTxsh::search()
{
    if (m_searchSwipes) {
        tormic::MjSearchReportForm dialog(
            swipeSearchFields(),
            [this](const QString& where, const QVariantList& binds) {
                // Stored in members rather than just passed on, so the filter holds for later
                // reloads until personChosen clears it. The person filter below is kept in the
                // same way and survives a change of order.
                m_swipeWhere = where;
                m_swipeBinds = binds;
                // Passing true keeps the chosen swipe and its picture if the new filter still
                // lists it.
                loadSwipes(true);
                return int(m_swipeRows.size());
            },
            this);
        dialog.exec();
        return;
    }
    tormic::MjSearchReportForm dialog(
        personSearchFields(),
        [this](const QString& where, const QVariantList& binds) {
            m_personWhere = where;
            m_personBinds = binds;
            loadPersons();
            return int(m_personRows.size());
        },
        this);
    dialog.exec();
    // Runs however the dialog was left. The reloads inside it may have changed the current person
    // with signals blocked, so the photograph and swipes are brought into line here.
    personChosen();
}

} // namespace monitor
