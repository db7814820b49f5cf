/*
 * Lets the user mark days as holidays or working days on a half-year calendar and stores each mark
 * at once. The calendar widget runs the menu and the drawing; the dialog hands it the entries,
 * their colours, a lookup that colours a date from the stored holidays, and a callback for the
 * choice. The callback writes the mark and asks for a redraw only when the write fails.
 */
#include "attendance/rules/forms/holiday.h"

#include "attendance/rules/holidays.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QVBoxLayout>

namespace attendance::rules::forms {

namespace {

const QColor kHolidayColour(255, 128, 128);

QWidget* swatch(
    const QString& shapeName, const QColor& colour, const QString& labelName, const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* shape = new QFrame(box);
    shape->setObjectName(shapeName);
    shape->setFixedSize(24, 16);
    shape->setFrameShape(QFrame::Box);
    // Without this the plain frame would not paint the palette's window colour set below.
    shape->setAutoFillBackground(true);
    QPalette pal = shape->palette();
    pal.setColor(QPalette::Window, colour);
    shape->setPalette(pal);
    auto* label = new QLabel(text, box);
    label->setObjectName(labelName);
    row->addWidget(shape);
    row->addWidget(label);
    return box;
}

} // namespace

FrmHoliday::FrmHoliday(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHoliday"));
    setWindowTitle(QStringLiteral("節假日設定"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    tormic::MjHalfYearCalendar::Host host;
    // The order counts: labelpop() takes entry 1 as holiday and any other entry as working day,
    // and the colours below follow the same order.
    host.entries = { QStringLiteral("節假日"), QStringLiteral("工作日") };
    host.entryColours = { kHolidayColour, QColor(Qt::white) };
    // Asks the stored holidays for each date, which is why a redraw after a failed write brings
    // back the former colour.
    host.colour = [](const QDate& d) { return isMarkedHoliday(d) ? kHolidayColour : QColor(Qt::white); };
    host.labelpop = [this](int entry, const QString& cellPath, const QDate& date) { labelpop(entry, cellPath, date); };
    // The dates the table stores keep four-digit years.
    host.minYear = 1;
    host.maxYear = 9999;
    m_calendar = new tormic::MjHalfYearCalendar(host, this);

    auto* legend = new QHBoxLayout;
    legend->addStretch();
    legend->addWidget(
        swatch(QStringLiteral("Shape1"), kHolidayColour, QStringLiteral("Label1"), QStringLiteral("節假日"), this));
    legend->addWidget(
        swatch(QStringLiteral("Shape2"), Qt::white, QStringLiteral("Label2"), QStringLiteral("工作日"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addLayout(legend);

    // Opens on the period of the program clock's date, once the host is complete.
    m_calendar->start(rt::clock().today());
}

void FrmHoliday::labelpop(int entry, const QString& cellPath, const QDate& date)
{
    Q_UNUSED(cellPath);
    rt::EngineError error;
    // On success nothing is redrawn, since the cell already has its new colour.
    const bool ok = entry == 1 ? markHoliday(date, &error) : markWorkday(date, &error);
    if (!ok) {
        // The cell was recoloured before the write: show what is stored again.
        rt::alert(QStringLiteral("無法保存節假日設定﹕%1").arg(error.text), rt::MB_OK + rt::MB_ICONSTOP,
            QStringLiteral("提示"));
        m_calendar->redraw();
    }
}


} // namespace attendance::rules::forms
