/*
 * Edits the register of rewards and penalties in a grid and lets the user confirm or discard the
 * changes together. FrmYgjc owns the RewardRegister, RewardModel translates between its rows and
 * the grid's cells, and RewardDelegate supplies the drop-down editors and passes their choice to
 * setData(). Init() has to load the register before there is anything to show. Rows are added and
 * removed in the register itself, behind the model, so the model is reset afterwards. Searching
 * and printing work on a separate result set in m_result, not on the grid's rows.
 */
#include "shell/forms/ygjc.h"

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjsearchreportform.h"
#include "platform/tormic/mjgrid.h"
#include "shell/forms/peoplewidgets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace shell::forms {

namespace {

// Used both to show a date and as the first format tried when reading one, so a date left
// unchanged in the editor is read back as it was shown.
const QString kDateShown = QStringLiteral("yyyy/MM/dd");

// Empty text is accepted and gives a null date, so callers must look at `ok` and not at the date's
// validity. "2024-3-5" becomes "2024/3/5", which the second format reads as 5 March 2024;
// "2024-13-01" fits neither format and sets `ok` to false.
QDate parseTypedDate(const QString& text, bool* ok)
{
    QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return QDate();
    t.replace(QLatin1Char('-'), QLatin1Char('/'));
    QDate d = QDate::fromString(t, kDateShown);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy/M/d"));
    *ok = d.isValid();
    return d;
}

} // namespace

RewardModel::RewardModel(RewardRegister* reg, QObject* parent)
    : QAbstractTableModel(parent)
    , m_reg(reg)
{
}

int RewardModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_reg->count();
}

int RewardModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RewardModel::data(const QModelIndex& index, int role) const
{
    // The row is compared with the register's present count because rows are removed there before
    // the model is reset, and an older index could point past the end. Both roles get the same
    // text, so an editor starts with what the cell shows.
    if (!index.isValid() || index.row() >= m_reg->count() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const RewardRow& r = m_reg->rows().at(index.row());
    switch (index.column()) {
    case UserId: return r.userId;
    case JobNumber: return r.jobNumber;
    case Name: return r.name;
    case Date: return r.date.isValid() ? r.date.toString(kDateShown) : QString();
    case Kind: return r.kind;
    case Reason: return r.reason;
    default: return QVariant();
    }
}

QVariant RewardModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headings{QStringLiteral("用戶編號"), QStringLiteral("用戶工號"), QStringLiteral("用戶姓名"),
                                      QStringLiteral("賞罰日期"), QStringLiteral("賞罰類型"), QStringLiteral("賞罰原因")};
    return headings.at(section);
}

Qt::ItemFlags RewardModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The job number and name take no edits of their own; setData() reports them as changed
    // together with the user number.
    if (index.column() != JobNumber && index.column() != Name)
        f |= Qt::ItemIsEditable;
    return f;
}

// Passes one edit to the register and signals a change only when it was taken. A false result
// leaves the row as it was and lets RewardDelegate warn about a bad date.
bool RewardModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int row = index.row();
    switch (index.column()) {
    case UserId:
        m_reg->setPerson(row, value.toString());
        // The signal covers the user number, job number and name, because repainting the edited
        // cell alone could leave the previous person's name beside the new number.
        Q_EMIT dataChanged(this->index(row, UserId), this->index(row, Name));
        return true;
    case Date: {
        bool ok = false;
        const QDate d = parseTypedDate(value.toString(), &ok);
        if (!ok)
            return false;
        m_reg->setDate(row, d);
        break;
    }
    case Kind:
        if (!m_reg->setKind(row, value.toString()))
            return false;
        break;
    case Reason:
        m_reg->setReason(row, value.toString());
        break;
    default:
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

// The empty reset makes the grid drop its indexes and ask for the row count again. It also loses
// the current cell, so callers have to set that afterwards.
void RewardModel::reload()
{
    beginResetModel();
    endResetModel();
}

QWidget* RewardDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (index.column() == RewardModel::UserId) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("cboUserId"));
        auto* items = new QStandardItemModel(0, 3, combo);
        // The blank first row is what setEditorData() falls back to when the cell's value is not
        // in the list.
        items->appendRow({new QStandardItem(), new QStandardItem(), new QStandardItem()});
        for (const PersonChoice& p : RewardRegister::persons())
            items->appendRow({new QStandardItem(p.userId), new QStandardItem(p.jobNumber), new QStandardItem(p.name)});
        combo->setModel(items);
        auto* view = new QTableView(combo);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setMinimumWidth(260);
        combo->setView(view);
        // Column 0 makes currentText() the user number, which is what setModelData() stores,
        // although the popup shows all three columns.
        combo->setModelColumn(0);
        // `activated` comes only from a user's choice, so filling the editor in setEditorData()
        // does not commit anything. The value is committed before the editor is closed, as closing
        // gives the editor up. The cast is needed because this method is const and the signals are
        // not.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            auto* self = const_cast<RewardDelegate*>(this);
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        return combo;
    }
    if (index.column() == RewardModel::Kind) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("cboKind"));
        combo->addItem(QString());
        combo->addItems(rewardKinds());
        connect(combo, &QComboBox::activated, this, [this, combo] {
            auto* self = const_cast<RewardDelegate*>(this);
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        return combo;
    }
    // The date and reason cells hold strings, for which the default factory makes a QLineEdit, the
    // type setModelData() looks for.
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void RewardDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int at = combo->findText(index.data(Qt::EditRole).toString());
        // findText() gives -1 for a value that is not listed; the maximum turns that into 0, the
        // blank row.
        combo->setCurrentIndex(std::max(at, 0));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void RewardDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText());
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // For the date column a refusal means that the text could not be read as a date, and the
        // old date stays. The column test keeps this message away from refusals in other columns.
        if (!model->setData(index, line->text()) && index.column() == RewardModel::Date)
            rt::alert(QStringLiteral("日期格式無效﹗"), rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

FrmYgjc::FrmYgjc(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmYgjc"));
    setWindowTitle(QStringLiteral("用戶賞罰信息"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    useTraditionalFont(this);

    m_model = new RewardModel(&m_reg, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdYgjc"));
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new RewardDelegate(m_grid));
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->hide();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // A vertical scroll bar only: the grid is as wide as its six columns.
    tormic::fitColumns(m_grid, { 80, 90, 80, 100, 80, 200 });

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed while
        // working in the grid could then trigger one of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = button("cmdAdd", QStringLiteral("增加"));
    QPushButton* del = button("cmdDelete", QStringLiteral("刪除"));
    QPushButton* find = button("cmdFind", QStringLiteral("查找"));
    QPushButton* print = button("cmdPrint", QStringLiteral("打印"));
    QPushButton* ok = button("cmdOK", QStringLiteral("確認"));
    QPushButton* cancel = button("cmdCancel", QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, del, find, print})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    // The six column widths add up to 630, which leaves 40 of the 670 for the margins, the frame
    // and the vertical scroll bar.
    resize(670, 400);

    connect(add, &QPushButton::clicked, this, &FrmYgjc::addRow);
    connect(del, &QPushButton::clicked, this, &FrmYgjc::deleteRow);
    connect(ok, &QPushButton::clicked, this, &FrmYgjc::confirmEdits);
    connect(cancel, &QPushButton::clicked, this, &FrmYgjc::cancelEdits);
    // The returned count is of no use here; the rows stay in m_result, where lastResult() offers
    // them.
    connect(find, &QPushButton::clicked, this, [this] {
        search();
        m_grid->viewport()->update();
    });
    connect(print, &QPushButton::clicked, this, &FrmYgjc::print);
}

// The constructor loads nothing, so the grid is empty until this has run. A failure is reported
// here, and false tells the caller that there is no register to edit.
bool FrmYgjc::Init()
{
    rt::EngineError error;
    if (!m_reg.load(&error)) {
        rt::alert(error.text, rt::MB_ICONSTOP, QStringLiteral("錯誤"));
        return false;
    }
    m_model->reload();
    if (m_reg.count() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    return true;
}

// Shared last step of adding and deleting a row. The reset must come before the current cell is
// set, since it would clear it again. A negative row selects nothing, but the keyboard still
// returns to the grid from the button.
void FrmYgjc::focusGrid(int row)
{
    m_model->reload();
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, 0));
    m_grid->setFocus();
}

void FrmYgjc::addRow()
{
    focusGrid(m_reg.addRow());
}

void FrmYgjc::deleteRow()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid()) {
        m_grid->setFocus();
        return;
    }
    // The model shows register rows in their own order, so the grid's row number can be used
    // directly; removeRow() returns the row to stand on next.
    focusGrid(m_reg.removeRow(current.row()));
}

void FrmYgjc::confirmEdits()
{
    rt::EngineError error;
    // A failed commit leaves the dialog open, so the user can correct the rows and confirm again,
    // or cancel.
    if (!m_reg.commit(&error)) {
        rt::alert(QStringLiteral("數據無法保存﹗\n") + error.text, rt::MB_ICONSTOP, QStringLiteral("錯誤"));
        return;
    }
    m_leaving = true;
    accept();
}

void FrmYgjc::cancelEdits()
{
    // Reverting before the dialog ends means that a caller using reg() afterwards does not find
    // the discarded edits.
    m_reg.revert();
    m_leaving = true;
    reject();
}

int FrmYgjc::search()
{
    m_result = report::Data();
    // Runs one query for the search dialog, replaces m_result with its rows and returns their
    // number. A failed query counts as zero rows and empties m_result, so rows from earlier
    // criteria cannot be taken for the new ones.
    auto rerun = [this](const QString& where, const QVariantList& binds) {
        QList<QVariantList> rows;
        if (!rewardResultRows(&rows, where, binds)) {
            m_result = report::Data();
            return 0;
        }
        m_result = report::Data(rewardResultColumns(), rows);
        return m_result.rowCount();
    };
    // An unfiltered run fills m_result before any criteria are entered; found() decides below
    // whether rows are kept.
    rerun(QString(), {});
    tormic::MjSearchReportForm dialog(rewardResultColumns(), rerun, this);
    dialog.exec();
    // Keeps the result in step with the returned count: when zero is returned, m_result is empty
    // too.
    if (dialog.found() == 0)
        m_result = report::Data();
    return dialog.found();
}

void FrmYgjc::print()
{
    // Each print starts with a search of its own, and one that finds nothing ends here without
    // opening a report.
    if (search() == 0)
        return;
    QString error;
    if (!report::previewReport(QStringLiteral("ygjc"), m_result, {}, this, &error))
        rt::alert(QStringLiteral("報表無法列印﹗\n") + error, rt::MB_ICONSTOP, QStringLiteral("錯誤"));
    m_grid->viewport()->update();
}

// The title bar has no close button, but the window system can still ask for a close, as Alt+F4
// does on Windows. confirmEdits() and cancelEdits() set m_leaving before they end the dialog, so a
// close that follows from them is let through.
void FrmYgjc::closeEvent(QCloseEvent* event)
{
    // Left only through "確認" or "取消".
    if (m_leaving)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void FrmYgjc::keyPressEvent(QKeyEvent* event)
{
    // QDialog answers Escape with reject(), which would bypass cancelEdits() and leave the pending
    // edits unreverted.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace shell::forms
