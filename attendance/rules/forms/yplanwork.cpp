/*
 * Runs the roster screen: the persons with a shift, the roster days of the current one, and the
 * jobs that work on the whole roster. Init() takes `paiban` before it lists anything, and m_paiban
 * holds it from then on. A change of the current person reloads the days through loadDays(), but
 * loadPersons() blocks that signal, so its callers must choose the row themselves, mostly through
 * firstPerson(). The jobs return to the first person once they have run. m_orderOption, m_where
 * and m_binds keep the order and the search condition from one reading of the persons to the next.
 */
#include "attendance/rules/forms/yplanwork.h"

#include "attendance/rules/forms/unityplan.h"
#include "attendance/rules/punches.h"
#include "attendance/rules/registrations.h"
#include "attendance/rules/roster.h"
#include "attendance/rules/rostertemplate.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjprogress.h"
#include "platform/tormic/mjsearchreportform.h"
#include "shell/forms/peoplewidgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace attendance::rules::forms {

namespace {

const QColor kOddDay(255, 255, 226);
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

// Leaves out the editable and checkable flags: the cell can be selected, but neither typed in nor
// ticked.
QTableWidgetItem* readOnly(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Passes a long job's steps on to a progress bar, repainting only when the shown percentage moves.
Progress throttled(tormic::MjProgressBar* bar)
{
    // Holds the job's total and the last percentage painted. Both functions copy the shared
    // pointer, so the state lives as long as either of them does.
    auto state = std::make_shared<std::pair<int, int>>(0, -1);
    return { [bar, state](int total) {
                state->first = total;
                // No percentage equals -1, so the first step of a job is painted.
                state->second = -1;
                bar->ReSet(total);
            },
        [bar, state](int done) {
            const int total = state->first;
            // Of 300 steps, step 3 gives 1 and is painted, steps 4 and 5 give 1 again and are
            // skipped, and step 6 gives 2. The product is taken in 64 bits so that a large count
            // cannot overflow, and a total of 0 counts as 100 instead of being divided by.
            const int percent = total > 0 ? int(qint64(done) * 100 / total) : 100;
            if (percent != state->second || done == total) {
                state->second = percent;
                // The bar is given the step, not the percentage, because ReSet() was given the
                // total in steps.
                bar->Update(done);
            }
        } };
}

} // namespace

// Builds and connects the controls only; the roster is first read in Init().
FrmYplanwork::FrmYplanwork(QWidget* parent)
    : MjBaseForm(parent)
{
    setObjectName(QStringLiteral("frmYplanwork"));
    setWindowTitle(QStringLiteral("用戶班別預排"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    ctoolbar.clear();
    QFont f = font();
    f.setFamily(QStringLiteral("Noto Sans CJK TC"));
    setFont(f);

    m_persons = new QTableWidget(0, 5, this);
    m_persons->setObjectName(QStringLiteral("Grid1"));
    m_persons->setHorizontalHeaderLabels({ QStringLiteral("用戶編號"), QStringLiteral("用戶姓名"),
        QStringLiteral("用戶工號"), QStringLiteral("部門編號"), QStringLiteral("班別") });
    m_persons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_persons->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_persons->setSelectionMode(QAbstractItemView::SingleSelection);
    m_persons->verticalHeader()->hide();

    m_days = new QTableWidget(0, 4, this);
    m_days->setObjectName(QStringLiteral("Grid2"));
    m_days->setHorizontalHeaderLabels(
        { QStringLiteral("日期"), QStringLiteral("星期"), QStringLiteral("新班別"), QStringLiteral("節假上班") });
    // Typing is off, but the check box in column 3 can still be toggled, and the itemChanged
    // handler below saves it.
    m_days->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_days->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_days->verticalHeader()->hide();

    auto* label1 = new QLabel(QStringLiteral("班別預排開始日期﹕"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_start = new QDateEdit(this);
    m_start->setObjectName(QStringLiteral("Olecontrol1"));
    auto* label2 = new QLabel(QStringLiteral("班別預排結束日期﹕"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_end = new QDateEdit(this);
    m_end->setObjectName(QStringLiteral("Olecontrol2"));
    for (QDateEdit* picker : { m_start, m_end }) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(kDateFormat);
    }

    auto* command1 = new QPushButton(QStringLiteral("原始班別預排(&R)"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    auto* command3 = new QPushButton(QStringLiteral("確認班別預排(&A)"), this);
    command3->setObjectName(QStringLiteral("Command3"));
    auto* command2 = new QPushButton(QStringLiteral("統一排班(&U)"), this);
    command2->setObjectName(QStringLiteral("Command2"));
    auto* command4 = new QPushButton(QStringLiteral("尋找"), this);
    command4->setObjectName(QStringLiteral("Command4"));
    command4->setIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/locate.bmp"))));

    auto* label3 = new QLabel(QStringLiteral(" 排序方式"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    // Sets m_order through the pointer, so it must come before the connect() to idClicked below.
    QGroupBox* group = shell::forms::personSortRow(this, &m_order);

    m_progress = new tormic::MjProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Mjprogressbar1"));
    // Only confirm() uses this bar and shows it; refill() opens a progress window of its own.
    m_progress->hide();

    auto* dates = new QGridLayout;
    dates->addWidget(label1, 0, 0);
    dates->addWidget(m_start, 0, 1);
    dates->addWidget(label2, 1, 0);
    dates->addWidget(m_end, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(dates);
    buttons->addWidget(command1);
    buttons->addWidget(command3);
    buttons->addWidget(command2);
    buttons->addStretch();
    auto* orderRow = new QHBoxLayout;
    orderRow->addWidget(label3);
    orderRow->addWidget(group);
    orderRow->addWidget(command4);
    orderRow->addStretch();
    auto* grids = new QHBoxLayout;
    grids->addWidget(m_persons, 3);
    grids->addWidget(m_days, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(orderRow);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    resize(900, 560);

    connect(command1, &QPushButton::clicked, this, &FrmYplanwork::refill);
    connect(command3, &QPushButton::clicked, this, &FrmYplanwork::confirm);
    connect(command2, &QPushButton::clicked, this, &FrmYplanwork::unify);
    connect(command4, &QPushButton::clicked, this, &FrmYplanwork::search);
    connect(m_order, &QButtonGroup::idClicked, this, &FrmYplanwork::setOrder);
    // This also fires when only the column changes, and the same days are then read again. Row
    // changes made under a QSignalBlocker do not get here.
    connect(m_persons, &QTableWidget::currentCellChanged, this, [this] { loadDays(); });
    connect(m_days, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->column() != 3)
            return;
        const bool works = item->checkState() == Qt::Checked;
        // The record number stored with the check box by loadDays() tells which roster day to
        // change.
        if (!setHolidayWork(item->data(Qt::UserRole).toLongLong(), works)) {
            rt::alert(QStringLiteral("無法保存節假上班﹗"), rt::MB_ICONSTOP, QStringLiteral("信息窗口"));
            // Reads the days again, so that the box goes back to the flag as stored.
            loadDays();
        }
    });
}

FrmYplanwork::~FrmYplanwork() = default;

bool FrmYplanwork::Init()
{
    // confirmRoster() empties `paiban` and fills it anew, so the table is taken before the
    // operator can start anything.
    m_paiban = std::make_unique<rt::TableUse>(QStringLiteral("paiban"), true);
    if (!m_paiban->ok()) {
        m_paiban.reset();
        rt::alert(QStringLiteral("考勤排班表正被其他用戶使用﹐請稍後再試﹗"), rt::MB_ICONEXCLAMATION,
            QStringLiteral("信息窗口"));
        return false;
    }
    loadPersons();
    // loadPersons() leaves the days unread, as its signals are blocked; this call makes row 0
    // current and reads them.
    firstPerson();
    const RosterSpan span = rosterSpan();
    const QDate today = rt::clock().now().date();
    // Each end falls back to today on its own when the roster gives no valid date for it.
    m_start->setDate(span.start.isValid() ? span.start : today);
    m_end->setDate(span.end.isValid() ? span.end : today);
    return MjBaseForm::Init();
}

QString FrmYplanwork::currentPerson() const
{
    // The current row is -1 in an empty list. Column 0 is the person's number as loadPersons()
    // filled it.
    const int row = m_persons->currentRow();
    if (row < 0 || !m_persons->item(row, 0))
        return QString();
    return m_persons->item(row, 0)->text();
}

int FrmYplanwork::loadPersons()
{
    // The options count from 1 and the orders from 0: option 3, the department, is order 2.
    const QList<ShiftPerson> persons = personsWithShift(m_orderOption - 1, m_where, m_binds);
    // Clearing and filling the grid would otherwise fire currentCellChanged and read days for a
    // list half made. Until the caller acts, the day grid keeps what it showed before.
    const QSignalBlocker block(m_persons);
    m_persons->setRowCount(0);
    int row = 0;
    for (const ShiftPerson& p : persons) {
        m_persons->insertRow(row);
        // The order must match the headers, and unify() and currentPerson() read these cells by
        // column number.
        const QString cells[] = { p.id, p.name, p.jobNumber, p.department, p.shift };
        for (int c = 0; c < 5; ++c)
            m_persons->setItem(row, c, readOnly(cells[c]));
        ++row;
    }
    return row;
}

// Makes the first person current and reads the days once. The explicit loadDays() is needed
// because no signal would come when row 0 is already current or the list is empty; in an empty
// list it clears the day grid.
void FrmYplanwork::firstPerson()
{
    {
        const QSignalBlocker block(m_persons);
        if (m_persons->rowCount() > 0)
            m_persons->setCurrentCell(0, 0);
    }
    loadDays();
}

void FrmYplanwork::loadDays()
{
    // Keeps the itemChanged handler from saving the check boxes and backgrounds set below as if
    // the operator had changed them.
    m_filling = true;
    m_days->setRowCount(0);
    const QString person = currentPerson();
    if (!person.isEmpty()) {
        const QStringList codes = shiftCodes();
        int row = 0;
        for (const RosterDay& day : rosterDaysOf(person)) {
            m_days->insertRow(row);
            m_days->setItem(row, 0, readOnly(day.date.toString(kDateFormat)));
            m_days->setItem(row, 1, readOnly(day.weekday));
            // The combo box covers this item, but the background loop below needs one in every
            // column.
            m_days->setItem(row, 2, readOnly(day.shift));
            // The day's shift shows in the list of codes, read-only.
            auto* combo = new QComboBox(m_days);
            combo->setObjectName(QStringLiteral("Combo1"));
            combo->addItems(codes);
            // A roster day may hold a code that shiftCodes() lacks; it is added on top, or the
            // combo box could not show it.
            if (!codes.contains(day.shift))
                combo->insertItem(0, day.shift);
            combo->setCurrentText(day.shift);
            combo->setEnabled(false);
            m_days->setCellWidget(row, 2, combo);
            auto* check = new QTableWidgetItem(QStringLiteral("照常上班"));
            check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            check->setCheckState(day.holidayWork ? Qt::Checked : Qt::Unchecked);
            // The itemChanged handler reads the record number back from here to save the flag.
            check->setData(Qt::UserRole, day.recno);
            m_days->setItem(row, 3, check);
            // Consecutive days alternate by their record number.
            const QColor back = day.recno % 2 == 0 ? kOddDay : QColor(Qt::white);
            for (int c = 0; c < 4; ++c)
                m_days->item(row, c)->setBackground(back);
            ++row;
        }
    }
    m_filling = false;
}

void FrmYplanwork::setOrder(int option)
{
    // Has to be read before loadPersons() empties the grid, which loses the current row.
    const QString keep = currentPerson();
    m_orderOption = option;
    loadPersons();
    // The blocker in loadPersons() ended with that call. The day grid already shows this person,
    // so making the row current again need not read the days a second time.
    const QSignalBlocker block(m_persons);
    for (int r = 0; r < m_persons->rowCount(); ++r) {
        if (m_persons->item(r, 0)->text() == keep) {
            m_persons->setCurrentCell(r, 0);
            break;
        }
    }
}

void FrmYplanwork::refill()
{
    rt::prompter().beep();
    // MB_DEFBUTTON2 makes No the default, so that pressing Enter by reflex does not overwrite the
    // changes made by hand.
    const int answer = rt::prompter().messageBox(QStringLiteral("系統將按用戶基本檔案中的班別進行原始班別預排﹐\r"
                                                                "以前所做的修改將被覆蓋﹐你想繼續嗎﹖"),
        rt::MB_YESNO + rt::MB_ICONEXCLAMATION + rt::MB_DEFBUTTON2, QStringLiteral("警告"));
    if (answer != rt::ID_YES)
        return;
    const QDate start = m_start->date();
    const QDate end = m_end->date();
    RefillResult result;
    {
        // The inner block closes the progress window before a message about the result appears.
        tormic::MjProgressForm progress(this);
        progress.mjprogressbar1->lblTitle->setText(QStringLiteral("正在進行原始班別預排..."));
        progress.show();
        result = refillRoster(start, end, throttled(progress.mjprogressbar1));
        progress.mjprogressbar1->Complete();
    }
    // There are two separate failures: either the roster was not laid out at all, or it was laid
    // out but the attendance period did not reach MENJIN.INI.
    if (!result.ok) {
        rt::alert(QStringLiteral("原始班別預排失敗﹐班別預排沒有改變﹕%1").arg(result.error), rt::MB_ICONSTOP,
            QStringLiteral("信息窗口"));
    } else if (!result.periodWritten) {
        rt::alert(QStringLiteral("無法寫入考勤日期到 MENJIN.INI﹗"), rt::MB_ICONSTOP, QStringLiteral("信息窗口"));
    }
    firstPerson();
    m_days->setFocus();
}

// Starts at once, without a question. The job runs to its end within this call, so the bar is
// titled and shown first.
void FrmYplanwork::confirm()
{
    m_progress->lblTitle->setText(QStringLiteral("正在進行班別預排..."));
    m_progress->show();
    const ConfirmResult result = confirmRoster(throttled(m_progress));
    if (!result.ok) {
        // The bar disappears after a failure; after a success it stays on the screen with the
        // finished title.
        m_progress->hide();
        rt::alert(QStringLiteral("班別預排失敗﹐考勤排班沒有改變﹕%1").arg(result.error), rt::MB_ICONSTOP,
            QStringLiteral("信息窗口"));
    } else {
        m_progress->lblTitle->setText(QStringLiteral("班別預排完成﹗"));
        m_progress->Complete();
    }
    firstPerson();
    m_days->setFocus();
}

void FrmYplanwork::unify()
{
    // The template has to be filled before the dialog opens, since FrmGetcard::Init() reads its
    // days from there.
    if (!fillTemplate(currentPerson())) {
        rt::alert(QStringLiteral("無法建立排班模板﹗"), rt::MB_ICONSTOP, QStringLiteral("信息窗口"));
        return;
    }
    // Offers the persons as now listed, so after a search only those found. Columns 0, 1 and 3 are
    // number, name and department, as the dialog's headings have them.
    QStringList items;
    for (int r = 0; r < m_persons->rowCount(); ++r)
        items << personItem(
            m_persons->item(r, 0)->text(), m_persons->item(r, 1)->text(), m_persons->item(r, 3)->text());
    FrmGetcard dialog(items, this);
    dialog.Init();
    dialog.exec();
    // The days are read again however the dialog was closed: FrmGetcard::apply() leaves it open,
    // so the result of exec() does not tell whether the roster changed.
    firstPerson();
    m_days->setFocus();
}

void FrmYplanwork::search()
{
    // Field names in simplified characters, unlike the grid's headers in traditional ones; the two
    // are not interchangeable.
    const QStringList fields { QStringLiteral("用户编号"), QStringLiteral("用户姓名"), QStringLiteral("用户工号"),
        QStringLiteral("部门编号"), QStringLiteral("班别") };
    tormic::MjSearchReportForm dialog(
        fields,
        [this](const QString& where, const QVariantList& binds) {
            // Kept in the members, so that a later setOrder() sorts the narrowed list and does not
            // bring everyone back. The count returned goes to the search dialog.
            m_where = where;
            m_binds = binds;
            return loadPersons();
        },
        this);
    dialog.exec();
    // The searches replaced the persons without touching the day grid, so it is brought into line
    // here.
    firstPerson();
}

} // namespace attendance::rules::forms
