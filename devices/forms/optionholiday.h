#pragma once

#include "devices/doorholiday.h"
#include "devices/forms/optionpage.h"
#include "platform/tormic/monthgrid.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tormic {
class MjDateTime;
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

    int year() const { return m_half.year; }
    bool firstHalf() const { return m_half.firstHalf; }
    tormic::MjDateTime* month(int n) const { return m_months[n - 1]; }

private:
    void setFirstHalf(bool first);

    tormic::HalfYear m_half;
    QLineEdit* m_year = nullptr;
    QCheckBox* m_halfFlag = nullptr;
    QPushButton* m_firstHalf = nullptr;
    QPushButton* m_secondHalf = nullptr;
    tormic::MjDateTime* m_months[6] {};
    QMenu* m_menu = nullptr;
};

} // namespace devices
