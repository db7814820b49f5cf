#pragma once

#include "platform/tormic/mjcalendar.h"

#include <QDialog>

namespace attendance::rules::forms {

// The holiday calendar "節假日設定": six months of one year, each day marked
// holiday or working day from its menu and stored at once.
class FrmHoliday : public QDialog {
    Q_OBJECT
public:
    explicit FrmHoliday(QWidget* parent = nullptr);
    tormic::MjHalfYearCalendar* calendar() const { return m_calendar; }

protected:

private:
    void labelpop(int entry, const QString& cellPath, const QDate& date);
    tormic::MjHalfYearCalendar* m_calendar = nullptr;
};

} // namespace attendance::rules::forms
