/*
 * Shows the expected punches of one selected person in an editable grid and runs the automatic
 * review for the whole roster. Selecting a person reloads PunchModel, which stores an edited
 * verdict at once and then reads the rows back. Init must succeed before the review can run: it
 * takes the roster exclusively, sets the period and reads the rules that autoReview later uses.
 * The roster is held until Destroy, so reviews and edits made in between happen under the same
 * hold.
 */
#include "attendance/review/forms/verification.h"

#include "attendance/review/verdicts.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjlistdelegate.h"
#include "platform/tormic/mjprogress.h"

#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace attendance::review::forms {

PunchModel::PunchModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// The reset makes attached views drop their old indexes and selection. An empty person gives an
// empty grid without a query, and the id is kept because setData reads the rows again with it.
void PunchModel::load(const QString& person)
{
    beginResetModel();
    m_person = person;
    m_rows = person.isEmpty() ? QList<ExpectedPunch>() : expectedPunchesOf(person);
    endResetModel();
}

qint64 PunchModel::recnoAt(int row) const
{
    // An index outside the rows, such as -1 for no current row, gives 0 instead of a record
    // number.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).recno : 0;
}

int PunchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PunchModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 8;
}

QVariant PunchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const ExpectedPunch& p = m_rows.at(index.row());
    // Alternate roster days form bands.
    if (role == Qt::BackgroundRole)
        return p.banded ? QColor(255, 255, 226) : QColor(Qt::white);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case Scheduled:
        return p.scheduled;
    case Weekday:
        return p.weekday;
    case Ordinal:
        return p.ordinal;
    case Punch:
        return p.punch;
    case Code:
        return p.code;
    case Value:
        // Text in both roles: every row is edited in the same line edit, whether
        // its minutes are whole or not.
        return minutesText(p.value);
    case Mid:
        return minutesText(p.mid);
    case Shift:
        return p.shift;
    default:
        return QVariant();
    }
}

QVariant PunchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The order must follow the column values that data() switches on, and the number of headings
    // must match columnCount. A section past the end gives an empty text.
    static const QStringList headings { QStringLiteral("考勤時間"), QStringLiteral("星期"), QStringLiteral("次數"),
        QStringLiteral("刷卡時間"), QStringLiteral("審定項"), QStringLiteral("審定值"), QStringLiteral("中途加班"),
        QStringLiteral("班別") };
    return headings.value(section);
}

Qt::ItemFlags PunchModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The verdict and its minutes can be edited; setData refuses the other columns too, should a
    // caller bypass the flags.
    if (index.column() == Code || index.column() == Value)
        f |= Qt::ItemIsEditable;
    return f;
}

bool PunchModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size())
        return false;
    ExpectedPunch& p = m_rows[index.row()];
    rt::EngineError error;
    bool ok = false;
    if (index.column() == Code) {
        ok = setVerdictCode(p.recno, value.toString(), &error);
    } else if (index.column() == Value) {
        // Tested before the store is touched, so a text that is not minutes gets its own message
        // and not a storage error.
        if (!typedMinutes(value.toString())) {
            // Not minutes: said so, and the cell keeps what it had.
            rt::alert(typedMinutesRefusal(), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
            return false;
        }
        ok = setVerdictMinutes(p.recno, value.toString(), &error);
    } else {
        return false;
    }
    // A failure that carries no text is reported just through the return value.
    if (!ok && !error.text.isEmpty())
        rt::alert(QStringLiteral("無法保存審定結果﹕%1").arg(error.text), rt::MB_OK + rt::MB_ICONSTOP,
            QStringLiteral("錯誤"));
    // Show what is stored now.
    for (const ExpectedPunch& fresh : expectedPunchesOf(m_person)) {
        // Runs after a failed save too, so the cell falls back to the stored value. Rows are
        // matched by record number and not by position, and a row that is no longer found keeps
        // its old content.
        if (fresh.recno == p.recno)
            p = fresh;
    }
    // The whole row is announced, since the fresh copy may differ in more columns than the edited
    // one.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return ok;
}

FrmVerification::FrmVerification(QWidget* parent)
    : tormic::MjBaseForm(parent)
{
    setObjectName(QStringLiteral("frmVerification"));
    setWindowTitle(QStringLiteral("用戶考勤審核"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    ctoolbar.clear();
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
    resize(900, 620);

    m_persons = new rules::forms::ShiftPersonList(this,
        { { QStringLiteral("用戶編號"), QStringLiteral("用户编号"), &rules::ShiftPerson::id },
            { QStringLiteral("用戶姓名"), QStringLiteral("用户姓名"), &rules::ShiftPerson::name },
            { QStringLiteral("用戶工號"), QStringLiteral("用户工号"), &rules::ShiftPerson::jobNumber },
            { QStringLiteral("部門編號"), QStringLiteral("部门编号"), &rules::ShiftPerson::department },
            { QStringLiteral("班別"), QStringLiteral("班别"), &rules::ShiftPerson::shift } },
        false);
    m_persons->grid()->verticalHeader()->hide();

    m_punches = new PunchModel(this);
    m_punchGrid = new QTableView(this);
    m_punchGrid->setObjectName(QStringLiteral("Grid2"));
    m_punchGrid->setModel(m_punches);
    m_punchGrid->verticalHeader()->hide();
    m_punchGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_punchGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // The view does not take ownership of a delegate, so the form is given as its parent to have
    // it deleted.
    m_punchGrid->setItemDelegateForColumn(
        PunchModel::Code, new tormic::MjListDelegate(verdict::Choices, QStringLiteral("Combo1"), this));
    m_punchGrid->setColumnWidth(PunchModel::Scheduled, 130);
    m_punchGrid->setColumnWidth(PunchModel::Punch, 130);

    QGroupBox* sortBox = m_persons->makeSortBox();

    m_run = new QPushButton(QStringLiteral("自動審核(&A)"), this);
    m_run->setObjectName(QStringLiteral("Command1"));
    connect(m_run, &QPushButton::clicked, this, &FrmVerification::autoReview);
    auto* find
        = new QPushButton(QIcon(rt::progPath(QStringLiteral("bitmaps/locate.bmp"))), QStringLiteral("尋找"), this);
    find->setObjectName(QStringLiteral("Command2"));
    connect(find, &QPushButton::clicked, this, &FrmVerification::search);

    m_progress = new tormic::MjProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Mjprogressbar1"));
    m_progress->hide();

    auto* side = new QVBoxLayout;
    side->addWidget(sortBox);
    side->addWidget(m_run);
    side->addWidget(find);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_persons->grid(), 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 2);
    layout->addWidget(m_punchGrid, 3);
    layout->addWidget(m_progress);

    // Connected last, when the punch model that personChanged loads into already exists.
    connect(m_persons, &rules::forms::ShiftPersonList::changed, this, &FrmVerification::personChanged);
}

FrmVerification::~FrmVerification() = default;

bool FrmVerification::Init()
{
    // The review purges the roster, which needs it for itself.
    m_roster = std::make_unique<rt::TableUse>(QStringLiteral("yplanwork"), true);
    // Without the exclusive hold the screen does not open: the failed object is dropped, the user
    // is told, and the base Init is not reached.
    if (!m_roster->ok()) {
        m_roster.reset();
        rt::alert(
            QStringLiteral("排班表正被其他用戶使用﹐請稍後再試﹗"), rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
        return false;
    }
    // The period and the rules are read once, when the screen opens.
    setReviewPeriod(reviewPeriod(), &m_periodError);
    // An error from setting the period is kept in m_periodError and shown when the review is
    // started, so the screen still opens for manual edits. Later changes to the settings take
    // effect when it is next opened.
    m_rules = readReviewRules();
    setWindowTitle(reviewCaption());
    m_persons->reload();
    return MjBaseForm::Init();
}

void FrmVerification::Destroy()
{
    // Gives the roster back before the base class closes the form. After a failed Init the pointer
    // is already null and this does nothing.
    m_roster.reset();
    MjBaseForm::Destroy();
}

QString FrmVerification::selectedPerson() const
{
    return m_persons->selectedPerson();
}

void FrmVerification::personChanged()
{
    m_punches->load(selectedPerson());
}

void FrmVerification::sortBy(int order)
{
    m_persons->sortBy(order);
}

void FrmVerification::search()
{
    m_persons->search();
}

void FrmVerification::autoReview()
{
    QString error = m_periodError;
    // The view is not queried when setting the period failed, so the message below shows that
    // first error and not a later one.
    const std::optional<bool> swipes = error.isEmpty() ? periodHasSwipes(&error) : std::nullopt;
    if (!swipes) {
        rt::alert(
            QStringLiteral("無法讀取刷卡記錄﹕%1").arg(error), rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("錯誤"));
        return;
    }
    // Checked before the progress bar appears, so an empty period ends with a hint to import the
    // data and leaves the screen as it was.
    if (!*swipes) {
        rt::alert(QStringLiteral("請導入原始數據﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
        return;
    }
    m_progress->lblTitle->setText(QStringLiteral("正在進行自動審核..."));
    m_progress->show();
    m_run->setEnabled(false);
    // The lambdas capture this; they are used during the call below, while the form is alive.
    rules::Progress progress { [this](int total) { m_progress->ReSet(total); },
        [this](int done) { m_progress->Step(done); } };
    // The qualified name is needed because the member function of the same name hides the free
    // one.
    const ReviewResult result = attendance::review::autoReview(m_rules, progress);
    m_run->setEnabled(true);
    m_progress->Complete();
    // Back to the first person in the current order, with the new verdicts.
    m_persons->selectFirst();
    // Called directly as well, because the first person may already have been selected, and the
    // grid must show the new verdicts in that case too.
    personChanged();
    m_persons->grid()->setFocus();
    m_punchGrid->setFocus();
    // Three endings are told apart: a clean run, a run that stopped and stored nothing, and a run
    // that was kept although some days were passed over. The last two list their reasons through
    // failureMessage.
    if (result.clean()) {
        m_progress->lblTitle->setText(QStringLiteral("自動審核完成﹗"));
    } else if (!result.error.isEmpty()) {
        // The run stopped and took back all it did.
        m_progress->lblTitle->setText(QStringLiteral("自動審核未能完成﹗"));
        rt::alert(failureMessage(result), rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("錯誤"));
    } else {
        m_progress->lblTitle->setText(QStringLiteral("自動審核未能全部完成﹗"));
        rt::alert(failureMessage(result), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
    }
}

} // namespace attendance::review::forms
