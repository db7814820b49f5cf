#include "payroll/forms/kqhz.h"

#include "payroll/export.h"
#include "payroll/forms/output.h"
#include "payroll/forms/stepprogress.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjsearchreportform.h"

#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSqlTableModel>
#include <QTableView>

namespace payroll::forms {

FrmKqhz::FrmKqhz(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKqhz"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setProperty("ctoolbar", QStringLiteral("mjgztoolbar"));

    m_snack = readNightSnack();
    m_kaoqingriqi = derivedPeriodText(kSummaryPeriod);
    setWindowTitle(QStringLiteral("考勤数据汇总") + QString(11, QLatin1Char(' ')) + QStringLiteral("日期范围：")
                   + m_kaoqingriqi);

    m_model = newSummaryModel(this);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->installEventFilter(this);

    m_command1 = new QPushButton(QStringLiteral("考勤数据汇总"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    connect(m_command1, &QPushButton::clicked, this, &FrmKqhz::summarise);

    resize(1000, 640);
    placeControls();
}

void FrmKqhz::placeControls()
{
    // The grid takes the whole screen; the button stays below its lower edge,
    // out of sight: the toolbar is the way to it.
    m_grid->setGeometry(rect());
    m_command1->move(0, height() + 10);
}

bool FrmKqhz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::FocusIn)
        placeControls();
    if (watched == m_area && isVisible() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        fitWorkArea();
    return QDialog::eventFilter(watched, event);
}

void FrmKqhz::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitWorkArea();
}

void FrmKqhz::fitWorkArea()
{
    // Maximised within the program's window: the whole work area below its
    // toolbars, which stay in reach (the payroll toolbar is the way to every
    // operation); the desktop when the program's window is not up.
    QMainWindow* main = tormic::oApp().mainWindow();
    QWidget* area = main && main->isVisible() ? main->centralWidget() : nullptr;
    QRect target;
    if (area) {
        if (m_area != area) {
            m_area = area;
            // The area shrinks when the payroll toolbar arrives, after the screen is shown.
            area->installEventFilter(this);
        }
        target = QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
    } else if (QScreen* s = screen()) {
        target = s->availableGeometry();
    } else {
        return;
    }
    // The window manager's frame (title bar, borders) lies within the area too,
    // or the title bar would cover the toolbars.
    m_frame = frameMargins();
    setGeometry(target.marginsRemoved(m_frame));
}

QMargins FrmKqhz::frameMargins() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
        outer.bottom() - inner.bottom());
}

bool FrmKqhz::event(QEvent* event)
{
    // The window manager frames the window after it is shown: by the time it
    // activates (or moves) the window the frame is known.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Move) && isVisible()
        && frameMargins() != m_frame)
        fitWorkArea();
    return QDialog::event(event);
}

void FrmKqhz::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

void FrmKqhz::summarise()
{
    if (!periodOf(m_kaoqingriqi).isSet())
        return;
    m_model->setFilter(QString());
    SummaryResult r;
    {
        StepProgress progress(this, QStringLiteral("正在汇总考勤数据..."));
        r = runSummary(m_kaoqingriqi, m_snack, progress.steps);
    }
    m_model->select();
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    if (r.ran && !r.ok)
        rt::alert(QStringLiteral("考勤数据汇总未完成，汇总表保持原样：") + r.error, rt::MB_OK + rt::MB_ICONSTOP,
                  QStringLiteral("错误"));
}

void FrmKqhz::toexcel()
{
    toexcel(QStringLiteral("REPORTS\\kqhz.xls"));
}

void FrmKqhz::toexcel(const QString& cReportName)
{
    ExportSteps steps;
    steps.chooseColumns = [this](const QStringList& columns) { return FrmOutput::choose(columns, this); };
    exportRows(report::Data::fromModel(*m_model), reportFilePath(cReportName), steps);
}

void FrmKqhz::findrecord()
{
    tormic::MjSearchReportForm search(m_model, this);
    search.exec();
    m_grid->viewport()->update();
}

} // namespace payroll::forms
