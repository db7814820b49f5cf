/*
 * Shows one door's holidays in a half-year calendar and writes each mark the operator makes. The
 * calendar widget does the drawing and menu handling and calls back through the Host set up in the
 * constructor: one callback supplies a day's colour, the other hands a menu choice to labelpop().
 * The door is read from the editor's shared state at each call, so redrawHalf() is enough to show
 * another door.
 */
#include "devices/forms/optionholiday.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjcalendar.h"
#include "platform/tormic/mjdatetime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace devices {

namespace {

QColor colourOf(const Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

} // namespace

DoorHolidayPage::DoorHolidayPage(const OptionState& state, QWidget* parent)
    : OptionPage(state, parent)
{
    auto* layout = new QVBoxLayout(this);
    tormic::MjHalfYearCalendar::Host host;
    host.entries = holidayEntries();
    for (int entry = 1; entry <= 9; ++entry)
        host.entryColours << colourOf(holidayEntryColour(entry));
    // Each shown day is looked up anew in `holiday1` for the door chosen; before
    // a door is chosen every day is white.
    host.colour = [this](const QDate& day) {
        // The constructor's parameter hides the accessor of the same name, hence this->state().
        // Reading the door inside the callback, not once outside it, lets the same callback serve
        // each door chosen later.
        const QString door = this->state().nodedoorid;
        return door.isEmpty() ? QColor(Qt::white) : colourOf(holidayColour(holidayType(door, day)));
    };
    host.labelpop = [this](int entry, const QString& cellPath, const QDate& date) { labelpop(entry, cellPath, date); };
    host.minYear = kFirstHolidayYear;
    host.maxYear = kLastHolidayYear;
    m_calendar = new tormic::MjHalfYearCalendar(host, this);
    // The box keeps working as before, but a later findChild() has to ask for "Text1".
    if (auto* year = m_calendar->findChild<QLineEdit*>(QStringLiteral("txtYear")))
        year->setObjectName(QStringLiteral("Text1"));
    layout->addWidget(m_calendar, 1);

    // The legend: each menu entry beside its colour.
    auto* legend = new QHBoxLayout;
    for (int entry = 1; entry <= 9; ++entry) {
        auto* sample = new QLabel(this);
        sample->setFixedSize(14, 14);
        sample->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;")
                                  .arg(colourOf(holidayEntryColour(entry)).name()));
        legend->addWidget(sample);
        legend->addWidget(new QLabel(holidayEntries().at(entry - 1), this));
    }
    legend->addStretch();
    layout->addLayout(legend);

    // The year of the computer's date, and the half that holds today.
    m_calendar->start(rt::clock().now().date());
}

int DoorHolidayPage::year() const
{
    return m_calendar->year();
}

bool DoorHolidayPage::firstHalf() const
{
    return m_calendar->firstHalf();
}

tormic::MjDateTime* DoorHolidayPage::month(int n) const
{
    return m_calendar->month(n);
}

// The base class's empty redraw() is kept, so a door chosen while this page is behind another
// costs no lookups; bringing the page to the front catches up here.
void DoorHolidayPage::activate()
{
    redrawHalf();
}

void DoorHolidayPage::doorChosen()
{
    redrawHalf();
}

void DoorHolidayPage::redrawHalf()
{
    m_calendar->redraw();
}

QDate DoorHolidayPage::dateOfCellPath(const QString& cellPath) const
{
    return m_calendar->dateOf(cellPath);
}

void DoorHolidayPage::selectitem(const QString& cellPath, const QPoint& globalPos)
{
    m_calendar->selectitem(cellPath, globalPos);
}

void DoorHolidayPage::labelpop(int entry, const QString& cellPath, const QDate& date)
{
    if (state().nodedoorid.isEmpty() || !state().doorMode)
        return; // marks belong to a door the operator chose
    // The cell is coloured before the mark is stored. If the store fails, redrawHalf() below looks
    // the days up again, which takes the unsaved colour away.
    if (tormic::MjDayCell* cell = m_calendar->cell(cellPath))
        cell->setColour(colourOf(holidayEntryColour(entry)));
    rt::EngineError error;
    if (!applyHolidayEntry(state().nodedoorid, date, entry, &error)) {
        rt::alert(error.text.isEmpty() ? QStringLiteral("資料保存失敗﹗") : error.text,
            rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        redrawHalf();
    }
}

} // namespace devices
