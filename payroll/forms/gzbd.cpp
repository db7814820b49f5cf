/*
 * A modal sheet for one month's payroll that works directly on the live tables. open() asks for
 * the month and settles changes an earlier session left behind; start() then either restores the
 * month's snapshot or loads persons and computes them. A typed value goes through the model into
 * the table and is read back, and leaving an item cell recomputes its row. The grid, the
 * whole-sheet computation and the export share one search condition in m_where and m_binds, so
 * they work on the same rows. setUnsaved() changes m_unsaved together with a marker in the
 * configuration file, which open() reads next time.
 */
#include "payroll/forms/gzbd.h"

#include "payroll/export.h"
#include "payroll/forms/gzbdmonth.h"
#include "payroll/forms/gzxmsz.h"
#include "payroll/forms/output.h"
#include "payroll/forms/stepprogress.h"
#include "payroll/snapshots.h"
#include "platform/report/report.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjsearchreportform.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace payroll::forms {

namespace {

const QString kError = QStringLiteral("错误");
const QString kMarkerSection = QStringLiteral("GongZi");
const QString kMarkerKey = QStringLiteral("WeiBaoCun");

// Turns YYYYMM into words for the messages: "202403" is cut into "2024" and "03" and gives
// 2024年03月. The month keeps its leading zero.
QString monthWords(const QString& month)
{
    return QStringLiteral("%1年%2月").arg(month.left(4), month.mid(4, 2));
}

} // namespace

// ---- the grid's rows ----

SheetModel::SheetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// The reset makes attached views forget their current cell and selection, so a caller that wants
// the position kept has to note it before and set it again afterwards, as FrmGzbd::showRows()
// does.
void SheetModel::setView(const SheetView& view, const QList<SalaryItem>& items)
{
    beginResetModel();
    m_view = view;
    m_decimals.clear();
    for (const SalaryItem& i : items) {
        // Text items get no entry, and neither do columns that are not among the items, so data()
        // shows both as plain text.
        if (!i.isText())
            m_decimals.insert(i.name, i.decimals);
    }
    endResetModel();
}

void SheetModel::refreshRow(int row)
{
    if (row < 0 || row >= m_view.rows.size())
        return;
    const SheetView stored = readSheet(QStringLiteral("rowid = ?"), { m_view.recnos.at(row) });
    // The old values stay on screen if the row is gone or the table's columns no longer match the
    // view. data() indexes a row by the view's column list, so a row of another shape must not get
    // in.
    if (stored.rows.isEmpty() || stored.columns != m_view.columns)
        return;
    m_view.rows[row] = stored.rows.first();
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int SheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_view.rows.size());
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_view.columns.size());
}

// Display and edit roles give the same text, so an editor opens with exactly what the cell shows,
// and setData() can tell by comparing texts whether anything was typed.
QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const QVariant v = m_view.rows.at(index.row()).at(index.column());
    const auto decimals = m_decimals.constFind(m_view.columns.at(index.column()));
    if (decimals == m_decimals.constEnd() || v.isNull())
        return v.toString();
    // Numbers with their item's decimals, as the column holds them.
    const std::optional<Decimal> d = Decimal::fromVariant(v);
    return d ? d->toString(*decimals) : v.toString();
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole)
        return m_view.columns.value(section);
    return QVariant();
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && isEditableColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !isEditableColumn(index.column()))
        return false;
    // Closing an editor without a change counts as success but stores nothing and sends no edited
    // signal, so it does not mark the month unsaved. The comparison is by text: another spelling
    // of the same number is stored.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;
    QString error;
    const qint64 recno = m_view.recnos.at(index.row());
    if (!setSheetCell(recno, m_view.columns.at(index.column()), value.toString(), &error)) {
        rt::alert(error, rt::MB_OK + rt::MB_ICONEXCLAMATION, kError);
        return false;
    }
    // Read back from the table, not taken from the typed text, so the cell shows the value as it
    // was stored. The row's other figures are recomputed later, when cellLeft() sees the cell
    // being left.
    refreshRow(index.row());
    Q_EMIT edited(index.row());
    return true;
}

// ---- the sheet ----

FrmGzbd* FrmGzbd::open(QWidget* parent)
{
    const QString month = FrmKuaijiyue::ask(parent);
    if (month.isEmpty())
        return nullptr;
    // Opening any month replaces what the live tables hold.
    const QString pending = unsavedMonth();
    if (!pending.isEmpty()) {
        const int answer = rt::prompter().messageBox(
            QStringLiteral("%1的工资数据已修改但尚未保存，是否先保存？").arg(monthWords(pending)),
            rt::MB_YESNO + rt::MB_ICONQUESTION, QStringLiteral("提示"));
        if (answer == rt::ID_YES) {
            const SnapshotResult saved = saveMonth(pending);
            if (!saved.ok) {
                rt::alert(QStringLiteral("工资数据保存失败，原来保存的数据未改变：") + saved.error,
                    rt::MB_OK + rt::MB_ICONEXCLAMATION, kError);
                return nullptr;
            }
        }
        // Reached after either answer: declining gives the pending changes up. It has to come
        // before start(), which sets the marker again when it computes the new month.
        rt::iniWrite(kMarkerSection, kMarkerKey, QString());
    }
    auto* sheet = new FrmGzbd(month, parent);
    if (!sheet->start()) {
        delete sheet;
        return nullptr;
    }
    return sheet;
}

FrmGzbd::FrmGzbd(const QString& month, QWidget* parent)
    : QDialog(parent)
    , m_month(month)
    , m_use(std::make_unique<rt::TableUse>(kSheetTable, false))
{
    setObjectName(QStringLiteral("gzbd"));
    setWindowTitle(sheetCaption(month));
    setModal(true);
    // Closed with its close box only; no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    setProperty("ctoolbar", QStringLiteral("mjgztoolbar"));

    m_model = new SheetModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setModel(m_model);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Connected after setModel(), because setting a model gives the view a new selection model;
    // one fetched earlier would not report the cells of this grid.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &FrmGzbd::cellLeft);
    connect(m_model, &SheetModel::edited, this, [this] { setUnsaved(true); });

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_grid);

    // The four commands stay out of sight: the payroll toolbar is the way to them.
    const QString captions[4] = { QStringLiteral("按公式计算"), QStringLiteral("重新计算"),
        QStringLiteral("设置工资项目"), QStringLiteral("人员刷新") };
    for (int i = 0; i < 4; ++i) {
        m_commands[i] = new QPushButton(captions[i], this);
        m_commands[i]->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        m_commands[i]->setAutoDefault(false);
        m_commands[i]->hide();
    }
    connect(m_commands[0], &QPushButton::clicked, this, &FrmGzbd::compute);
    connect(m_commands[1], &QPushButton::clicked, this, &FrmGzbd::reloadAndCompute);
    connect(m_commands[2], &QPushButton::clicked, this, &FrmGzbd::salaryItems);
    connect(m_commands[3], &QPushButton::clicked, this, &FrmGzbd::refreshPersons);

    connect(&tormic::oApp(), &tormic::MjApplication::stateChanged, this, &FrmGzbd::adoptToolbar);
    resize(1000, 640);
}

// Defined here because the header only declares rt::TableUse, and destroying m_use needs the
// complete type.
FrmGzbd::~FrmGzbd() = default;

QString FrmGzbd::unsavedMonth()
{
    return rt::iniText(kMarkerSection, kMarkerKey, 20);
}

bool FrmGzbd::start()
{
    // Read once for the life of the sheet; recalculate() works with these settings until the sheet
    // is opened again.
    m_tax = readTaxSettings();
    if (monthSaved(m_month)) {
        const SnapshotResult restored = restoreMonth(m_month);
        if (!restored.ok) {
            rt::alert(restored.error, rt::MB_OK + rt::MB_ICONEXCLAMATION, kError);
            return false;
        }
        // A saved month shows as it was saved, without any computation.
        showRows();
        setUnsaved(false);
        return true;
    }
    if (!loadFresh())
        return false;
    // The outcome does not decide whether the sheet opens: the loaded rows have no snapshot yet,
    // so they are shown and marked unsaved either way.
    runComputation();
    setUnsaved(true);
    return true;
}

bool FrmGzbd::loadFresh()
{
    m_where.clear();
    m_binds.clear();
    LoadResult r;
    {
        StepProgress progress(this, QStringLiteral("正在载入数据..."));
        r = loadPersons(progress.steps);
    }
    showRows();
    if (!r.ok) {
        rt::alert(
            QStringLiteral("载入人员失败，工资表保持原样：") + r.error, rt::MB_OK + rt::MB_ICONEXCLAMATION, kError);
        return false;
    }
    return true;
}

bool FrmGzbd::runComputation()
{
    ComputeResult r;
    {
        StepProgress progress(this, QStringLiteral("正在进行数据计算..."));
        // Gets the current search condition. compute() leaves that condition in force, while the
        // other callers come here with it cleared.
        r = PayrollComputation().computeAll(m_where, m_binds, progress.steps);
    }
    showRows();
    setCurrent(0, 0);
    tell(r);
    return r.ok;
}

void FrmGzbd::tell(const ComputeResult& result)
{
    if (!result.ok) {
        rt::alert(
            QStringLiteral("计算未完成，工资表保持原样：") + result.error, rt::MB_OK + rt::MB_ICONEXCLAMATION, kError);
        return;
    }
    const QString message = failureMessage(result);
    if (!message.isEmpty())
        rt::alert(message, rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
}

void FrmGzbd::showRows()
{
    // Noted before setView(), whose reset clears it. Signals stay blocked meanwhile, otherwise the
    // lost current cell could pass for a cell the operator left and start cellLeft(). setCurrent()
    // ignores a position the new rows no longer have.
    const QModelIndex current = m_grid->currentIndex();
    {
        const QSignalBlocker block(m_grid->selectionModel());
        m_model->setView(readSheet(m_where, m_binds), loadSalaryItems());
    }
    if (current.isValid())
        setCurrent(current.row(), current.column());
}

void FrmGzbd::setCurrent(int row, int column)
{
    // Moved by the sheet itself, not left by the operator: no recomputation.
    if (row >= m_model->rowCount() || column >= m_model->columnCount())
        return;
    const QSignalBlocker block(m_grid->selectionModel());
    m_grid->setCurrentIndex(m_model->index(row, column));
}

void FrmGzbd::setUnsaved(bool unsaved)
{
    // Skips the write only when both the flag and the marker already agree with the request.
    // Repeated setUnsaved(true) calls, one for each item cell left, then do not rewrite the file,
    // while a marker cleared elsewhere is set again.
    if (unsaved == m_unsaved && unsaved == !unsavedMonth().isEmpty())
        return;
    m_unsaved = unsaved;
    // Kept in the configuration file, so that the next opening of any month
    // can offer to save what a closed program left unsaved.
    rt::iniWrite(kMarkerSection, kMarkerKey, unsaved ? m_month : QString());
}

void FrmGzbd::compute()
{
    runComputation();
    setUnsaved(true);
}

void FrmGzbd::reloadAndCompute()
{
    if (loadFresh())
        runComputation();
    setUnsaved(true);
}

void FrmGzbd::salaryItems()
{
    // The dialog rebuilds the sheet's columns: the grid and the sheet's use of
    // the table let go of it first.
    const QModelIndex current = m_grid->currentIndex();
    {
        const QSignalBlocker block(m_grid->selectionModel());
        m_model->setView(SheetView(), {});
    }
    m_use.reset();
    bool changed = false;
    {
        FrmGzxmsz dialog(this);
        changed = dialog.exec() == QDialog::Accepted && dialog.changedItems();
    }
    m_use = std::make_unique<rt::TableUse>(kSheetTable, false);
    // The dialog keeps the values of every item that kept its name and type,
    // so the rows stay as they are, typed values included: unchanged items
    // leave the sheet as it was shown; changed ones are computed anew.
    if (!changed) {
        // showRows() finds no current cell here, because the empty view above cleared it; the
        // position noted before the dialog is set by hand.
        showRows();
        if (current.isValid())
            setCurrent(current.row(), current.column());
        return;
    }
    // An earlier condition may name an item that has just been removed or renamed.
    m_where.clear();
    m_binds.clear();
    runComputation();
    setUnsaved(true);
}

void FrmGzbd::refreshPersons()
{
    m_where.clear();
    m_binds.clear();
    // The qualifier is needed: a plain refreshPersons() would mean this method and recurse without
    // end.
    const LoadResult r = payroll::refreshPersons();
    showRows();
    setCurrent(0, 0);
    if (!r.ok)
        rt::alert(
            QStringLiteral("人员刷新未完成，工资表保持原样：") + r.error, rt::MB_OK + rt::MB_ICONEXCLAMATION, kError);
    else if (r.rows > 0)
        setUnsaved(true);
}

void FrmGzbd::save()
{
    // Shows the whole month first, since saveMonth() gets only the month and no search condition.
    m_where.clear();
    m_binds.clear();
    showRows();
    setCurrent(0, 0);
    const SnapshotResult r = saveMonth(m_month);
    if (!r.ok) {
        rt::alert(QStringLiteral("工资数据保存失败，原来保存的数据未改变：") + r.error,
            rt::MB_OK + rt::MB_ICONEXCLAMATION, kError);
        // m_unsaved stays as it was, which is how closeEvent() learns that the save failed.
        return;
    }
    setUnsaved(false);
}

void FrmGzbd::findrecord()
{
    tormic::MjSearchReportForm search(
        m_model->view().columns,
        [this](const QString& where, const QVariantList& binds) {
            // The condition outlives the search form: the grid, compute() and the export go on
            // working with the found rows until a load, save, person refresh or change of items
            // clears it.
            m_where = where;
            m_binds = binds;
            showRows();
            return m_model->rowCount();
        },
        this);
    search.exec();
    m_grid->viewport()->update();
}

void FrmGzbd::toexcel()
{
    toexcel(QStringLiteral("REPORTS\\gzbd.xls"));
}

void FrmGzbd::toexcel(const QString& cReportName)
{
    // Reads the table anew with the grid's condition, so the export gets the stored values, not
    // the text formatted by data().
    const SheetView view = readSheet(m_where, m_binds);
    QList<QVariantList> rows;
    for (const SheetRow& r : view.rows)
        rows << r;
    ExportSteps steps;
    steps.chooseColumns = [this](const QStringList& columns) { return FrmOutput::choose(columns, this); };
    exportRows(report::Data(view.columns, rows), reportFilePath(cReportName), steps);
}

void FrmGzbd::recalculate()
{
    const qint64 recno = m_model->recno(m_grid->currentIndex().row());
    if (recno < 0)
        return;
    const ComputeResult r = PayrollComputation().recalculate(recno, m_tax);
    m_model->refreshRow(m_grid->currentIndex().row());
    tell(r);
    setUnsaved(true);
}

void FrmGzbd::cellLeft(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(current);
    // Leaving a staff or total cell changes nothing; leaving an item cell
    // recomputes that row, but items of summary figures only keep what was typed.
    if (!previous.isValid() || !isEditableColumn(previous.column()))
        return;
    const qint64 recno = m_model->recno(previous.row());
    if (recno < 0)
        return;
    const ComputeResult r = PayrollComputation().computeRow(recno, true);
    m_model->refreshRow(previous.row());
    tell(r);
    setUnsaved(true);
}

void FrmGzbd::adoptToolbar()
{
    // A modal screen blocks the program's window and with it its toolbars: the
    // payroll toolbar, the only way to the sheet's operations, comes into the
    // sheet above the grid while the sheet shows it.
    tormic::MjToolbarBase* bar = tormic::oApp().oToolbar();
    if (!bar || bar->parentWidget() == this || bar->className() != QLatin1String("mjgztoolbar"))
        return;
    bar->setParent(this);
    m_layout->insertWidget(0, bar);
    // setParent() hides a widget, so the bar has to be shown explicitly. It also makes the sheet
    // the bar's owner.
    bar->show();
}

void FrmGzbd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setWindowState(windowState() | Qt::WindowMaximized);
    adoptToolbar();
}

void FrmGzbd::keyPressEvent(QKeyEvent* event)
{
    // Esc would close the sheet past the question about unsaved changes.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmGzbd::closeEvent(QCloseEvent* event)
{
    if (m_unsaved) {
        const int answer
            = rt::prompter().messageBox(QStringLiteral("%1的工资数据已修改，是否保存？").arg(monthWords(m_month)),
                rt::MB_YESNO + rt::MB_ICONQUESTION, QStringLiteral("提示"));
        if (answer == rt::ID_YES) {
            save();
            // Still true only if save() failed: the sheet then stays open so the operator does not
            // lose the changes.
            if (m_unsaved) {
                event->ignore();
                return;
            }
        } else {
            setUnsaved(false);
        }
    }
    QDialog::closeEvent(event);
}

} // namespace payroll::forms
