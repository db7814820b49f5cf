#pragma once

#include "devices/doorholiday.h"
#include "devices/forms/optionpage.h"
#include "platform/tormic/monthgrid.h"

namespace tormic {
class MjDateTime;
class MjHalfYearCalendar;
}

namespace devices {

// Page 4 of the editor, "假日管制": half a year of the current door's holiday
// calendar as six month grids; a click on a day offers "空白" and the eight
// holiday types, and the choice is stored in `holiday1` at once.
class DoorHolidayPage : public OptionPage {
    Q_OBJECT
public:
    DoorHolidayPage(const OptionState& state, QWidget* parent = nullptr);
    void activate() override;
    void doorChosen() override;

    // Lays out and colours the six months of the half shown for the current door.
    void redrawHalf();
    // The shortcut menu of a clicked day; the choice goes to labelpop().
    void selectitem(const QString& cellPath, const QPoint& globalPos);
    // Applies menu entry 1..9 to the date: colours the cell and stores the mark.
    void labelpop(int entry, const QString& cellPath, const QDate& date);
    // The date a cell path ("Mjdatetime3.date25") means in the half shown; invalid for a hidden cell.
    QDate dateOfCellPath(const QString& cellPath) const;

    int year() const;
    bool firstHalf() const;
    tormic::MjDateTime* month(int n) const;
    tormic::MjHalfYearCalendar* calendar() const { return m_calendar; }

private:
    tormic::MjHalfYearCalendar* m_calendar = nullptr;
};

} // namespace devices
