/*
 * Runs the month-end dialog, whose three buttons save the current attendance data as a month,
 * bring a stored copy back, or delete stored copies. Each action asks for confirmation, hands a
 * folder name to the archive functions, and reports success in the status line or failure in an
 * alert. The list is the shared state: an item shows a readable text and carries its folder name
 * as data. It is filled from the archive once, at construction; after that the actions add and
 * take items themselves, so list and folders must be changed together.
 */
#include "attendance/review/forms/yuechuli.h"

#include "attendance/review/archive.h"
#include "attendance/review/forms/kaoqinyue.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"

#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace attendance::review::forms {

FrmYuechuli::FrmYuechuli(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmYuechuli"));
    setWindowTitle(QStringLiteral("月末考勤數據處理"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* label = new QLabel(QStringLiteral("歷史考勤數據月份﹕"), this);
    m_months = new QListWidget(this);
    m_months->setObjectName(QStringLiteral("lstSource"));
    m_months->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Items are placed by their shown text, so adding one can shift the rows of others; no row
    // number may be kept across an addition.
    m_months->setSortingEnabled(true);
    m_status = new QLineEdit(this);
    m_status->setObjectName(QStringLiteral("Text1"));
    m_status->setReadOnly(true);
    m_status->setFocusPolicy(Qt::NoFocus);

    const char* const captions[3] = { "備份當前考勤數據", "調用歷史考勤數據", "刪除歷史考勤數據" };
    // Paired with captions by index: entry i serves the button named Command(i + 1), so both
    // arrays must be reordered together.
    const std::function<void()> actions[3] = { [this] { archive(); }, [this] { restore(); }, [this] { remove(); } };
    auto* buttons = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
        b->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        // Without this, Enter pressed in the dialog could trigger one of these buttons.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, actions[i]);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* list = new QVBoxLayout;
    list->addWidget(label);
    list->addWidget(m_months, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(list, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_status);
    resize(560, 300);

    // The archive folder is there from the first opening on.
    archiveFolder(true);
    for (const QString& folder : archivedMonths())
        addFolder(monthItem(folder), folder);
    // The copies that restores put aside come after the months, marked as such.
    for (const QString& folder : setAsideCopies())
        addFolder(setAsideItem(folder), folder);
    showStatus(QStringLiteral("敬告﹕數據備份之前先檢查磁盤空間是否夠用﹗"));
    m_picker = [this] { return FrmKaoqinyue::pick(this); };
}

QString FrmYuechuli::status() const
{
    return m_status->text();
}

// The list takes ownership of the item. Text and folder are kept apart because the archive
// functions need the bare folder name, which folderOf reads back.
void FrmYuechuli::addFolder(const QString& text, const QString& folder)
{
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, folder);
    m_months->addItem(item);
}

QString FrmYuechuli::folderOf(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toString();
}

// Anything but a Yes counts as a refusal, and the callers then return before touching any data.
bool FrmYuechuli::ask(const QString& question)
{
    rt::prompter().beep();
    return rt::prompter().messageBox(question, rt::MB_YESNO + rt::MB_ICONQUESTION, QStringLiteral("提示"))
        == rt::ID_YES;
}

void FrmYuechuli::showStatus(const QString& text)
{
    m_status->setText(text);
    m_status->setCursorPosition(0); // a long text shows from its start
    m_status->setToolTip(text); // and whole when the pointer rests on it
}

void FrmYuechuli::failed(const QString& text)
{
    rt::alert(text, rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("錯誤"));
}

void FrmYuechuli::archive()
{
    if (!ask(QStringLiteral("確定要備份當前考勤數據嗎﹖")))
        return;
    const QString month = m_picker();
    const QString item = monthItem(month);
    // Looks on disk as well as in the list, since a folder may have appeared after the list was
    // filled.
    const bool known = !m_months->findItems(item, Qt::MatchExactly).isEmpty()
        || QDir(rt::joinPath(archiveFolder(true), month)).exists();
    if (known && !ask(QStringLiteral("本月考勤數據已經存在﹐是否用當前考勤數據覆蓋本月考勤數據﹗")))
        return;
    const ArchiveResult result = archiveMonth(month);
    if (!result.ok) {
        failed(QStringLiteral("備份當前考勤數據失敗﹕%1").arg(result.error));
        return;
    }
    // An overwritten month already has its item; a second one would point to the same folder.
    if (m_months->findItems(item, Qt::MatchExactly).isEmpty())
        addFolder(item, month);
    showStatus(QStringLiteral("備份當前考勤數據完成﹗"));
}

void FrmYuechuli::restore()
{
    if (!ask(QStringLiteral("確定要調用歷史考勤數據嗎﹖")))
        return;
    // The list allows several selected items, but a restore takes one: the topmost. With none
    // selected it ends here without a message.
    QListWidgetItem* chosen = nullptr;
    for (int i = 0; i < m_months->count() && !chosen; ++i) {
        if (m_months->item(i)->isSelected())
            chosen = m_months->item(i);
    }
    if (!chosen)
        return;
    const ArchiveResult result = restoreMonth(folderOf(chosen));
    if (!result.ok) {
        failed(QStringLiteral("調用歷史考勤數據失敗﹐當前考勤數據沒有改變﹕%1").arg(result.error));
        return;
    }
    // The copy of the data it replaced can be restored or deleted like a month.
    addFolder(setAsideItem(result.keptAsideFolder), result.keptAsideFolder);
    // Three outcomes: the archive held no period, the period was held but could not be set, or it
    // was set, an empty one being shown as 無.
    QString period;
    if (!result.periodKept)
        period = QStringLiteral("此數據未保存考勤期間﹐考勤期間沒有改變﹔");
    else if (!result.periodError.isEmpty())
        period = QStringLiteral("考勤期間未能恢復﹕%1﹔").arg(result.periodError);
    else
        period = QStringLiteral("考勤期間已恢復為 %1﹔")
                     .arg(result.period.isEmpty() ? QStringLiteral("無") : result.period);
    showStatus(QStringLiteral("調用歷史考勤數據完成﹗%1原有數據已保存於 %2")
                   .arg(period, QDir::toNativeSeparators(result.keptAside)));
    // The data is already replaced at this point, so this failure is reported on top of the
    // success text instead of ending the restore early.
    if (!result.periodError.isEmpty())
        failed(QStringLiteral("考勤數據已調用﹐但考勤期間未能恢復﹕%1").arg(result.periodError));
}

void FrmYuechuli::remove()
{
    if (!ask(QStringLiteral("確定要刪除歷史考勤數據嗎﹖")))
        return;
    m_months->setUpdatesEnabled(false);
    // The index moves on just past unselected items, because taking an item shifts the next one
    // into its row. With rows 0 and 1 of three selected, i stays 0 for both deletions, then steps
    // over the remaining item.
    for (int i = 0; i < m_months->count();) {
        QListWidgetItem* item = m_months->item(i);
        if (!item->isSelected()) {
            ++i;
            continue;
        }
        QString error;
        if (!deleteMonth(folderOf(item), &error)) {
            // Painting must be switched on again on this exit too, or the list would stay frozen.
            // Months deleted before the failure are gone from the list; the failed one and those
            // after it remain.
            m_months->setUpdatesEnabled(true);
            failed(QStringLiteral("刪除歷史考勤數據失敗﹕%1").arg(error));
            return;
        }
        // takeItem gives up the list's ownership, so the item has to be deleted here.
        delete m_months->takeItem(i);
    }
    m_months->setUpdatesEnabled(true);
    showStatus(QStringLiteral("刪除歷史考勤數據完成﹗"));
}

} // namespace attendance::review::forms
