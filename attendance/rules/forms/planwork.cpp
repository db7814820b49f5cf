/*
 * Shows the live shifts in a read-only grid and offers a popup menu to add or delete one. A click
 * on empty grid space passes from the event filter to showGridPopup(), whose choice gridpop()
 * turns into gridadd() or griddelete(); both end by reading the table again. m_recnos holds the
 * record number of each grid row at the same position, so the two must be filled and cleared
 * together.
 */
#include "attendance/rules/forms/planwork.h"

#include "attendance/rules/forms/addshift.h"
#include "attendance/rules/shifts.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjstyle.h"
#include "platform/tormic/mjgrid.h"

#include <QCursor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace attendance::rules::forms {

FrmPlanwork::FrmPlanwork(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPlanwork"));
    setWindowTitle(QStringLiteral("班別設置（二十四小時制）"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
    resize(860, 360);

    // The ten headings stand in the order in which refreshGrid() appends the values of a row.
    m_model = new QStandardItemModel(0, 10, this);
    m_model->setHorizontalHeaderLabels(
        { QStringLiteral("班別"), QStringLiteral("班別說明"), QStringLiteral("時間段一"), QStringLiteral("時間段二"),
            QStringLiteral("時間段三"), QStringLiteral("加班標記"), QStringLiteral("中途休息時間"),
            QStringLiteral("中途加班時間"), QStringLiteral("下班免打卡"), QStringLiteral("直接加班") });
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdPlanwork"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->viewport()->setCursor(
        tormic::cursorFromFile(rt::progPath(QStringLiteral("bitmaps/h_point.cur")), m_grid->viewport()->cursor()));
    // The filter sits on the viewport because a table view's mouse events arrive there, not at the
    // view itself.
    m_grid->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);

    // The default chooser blocks until the menu closes, so the popup can live on the stack. It
    // returns the position plus one, which leaves 0 for a menu closed without a choice.
    m_chooser = [this](const QStringList& entries, const QPoint& at) {
        QMenu popup(this);
        popup.setObjectName(QStringLiteral("GridPopup"));
        auto* shadow = new QGraphicsDropShadowEffect(&popup);
        shadow->setBlurRadius(6);
        shadow->setOffset(2, 2);
        popup.setGraphicsEffect(shadow);
        popup.setContentsMargins(2, 2, 2, 2);
        for (const QString& e : entries)
            popup.addAction(e);
        QAction* chosen = popup.exec(at);
        return chosen ? int(popup.actions().indexOf(chosen)) + 1 : 0;
    };
    m_runner = [](FrmBanbieadd& dialog) { dialog.exec(); };

    // Needs the model and grid set up above.
    refreshGrid();
    if (!m_recnos.isEmpty())
        selectRecno(m_recnos.first());
}

qint64 FrmPlanwork::currentRecno() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid() && current.row() < m_recnos.size())
        return m_recnos.at(current.row());
    return 0;
}

// A record that is not listed leaves the current row as it is.
void FrmPlanwork::selectRecno(qint64 recno)
{
    const int row = int(m_recnos.indexOf(recno));
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, 0));
}

void FrmPlanwork::refreshGrid()
{
    // Both are read before the rows go, because removing them loses the current index.
    const qint64 keep = currentRecno();
    const int keepRow = m_grid->currentIndex().row();
    m_model->removeRows(0, m_model->rowCount());
    m_recnos.clear();
    for (const ShiftRow& r : liveShifts()) {
        QList<QStandardItem*> items;
        for (const QString& v : { r.code, r.description, r.period1, r.period2, r.period3, r.overtimeKind, r.rest,
                 r.midOvertime, r.noOffPunch, r.straight })
            items << new QStandardItem(v);
        m_model->appendRow(items);
        m_recnos << r.recno;
    }
    // If the third of five rows was deleted, keepRow 2 now names the row that followed it; if the
    // fifth was, qBound(0, 4, 3) gives row 3. With no current row before, keepRow is -1 and row 0
    // is taken.
    if (keep != 0 && m_recnos.contains(keep))
        selectRecno(keep);
    else if (!m_recnos.isEmpty())
        // The row after a deleted one takes its place, or the last row.
        selectRecno(m_recnos.at(qBound(0, keepRow, int(m_recnos.size()) - 1)));
    // A vertical scroll bar only: the grid is as wide as its ten columns.
    tormic::fitColumns(m_grid);
}

void FrmPlanwork::showGridPopup(const QPoint& at)
{
    const int bar = m_chooser({ QStringLiteral("增加班別"), QStringLiteral("刪除班別") }, at);
    gridpop(bar);
}

void FrmPlanwork::gridpop(int bar)
{
    if (bar == 1)
        gridadd();
    else if (bar == 2)
        griddelete();
}

void FrmPlanwork::gridadd()
{
    FrmBanbieadd dialog(this);
    m_runner(dialog);
    // The new record is not in the old list, so the grid must be read again before selectRecno()
    // can find it. 0 means no shift was added, and the former row stays current.
    const qint64 added = dialog.addedRecno();
    refreshGrid();
    if (added != 0)
        selectRecno(added);
}

void FrmPlanwork::griddelete()
{
    rt::prompter().beep();
    const int answer = rt::prompter().messageBox(
        QStringLiteral("確定要刪除此條班別嗎﹖"), rt::MB_YESNO + rt::MB_ICONQUESTION, QStringLiteral("提示"));
    if (answer != rt::ID_YES)
        return;
    // 0 means there is no current row, and the method ends without touching the table.
    const qint64 recno = currentRecno();
    if (recno == 0)
        return;
    rt::EngineError error;
    if (!deleteShift(recno, &error))
        rt::alert(
            QStringLiteral("無法刪除班別﹕%1").arg(error.text), rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("提示"));
    // Runs after a failed delete as well, so the grid shows what the table holds.
    refreshGrid();
}

bool FrmPlanwork::eventFilter(QObject* watched, QEvent* event)
{
    // A click below the last row opens the menu; a click on a cell only makes its row current.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // indexAt() is invalid where no cell lies. In an empty list that is the whole viewport, so
        // the menu can still be reached to add the first shift. Returning true keeps the grid from
        // handling this release.
        if ((e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
            && !m_grid->indexAt(e->position().toPoint()).isValid()) {
            showGridPopup(e->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}


} // namespace attendance::rules::forms
