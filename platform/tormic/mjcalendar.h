#pragma once

// The half-year calendar: six month controls Mjdatetime1..Mjdatetime6, a year
// box txtYear the operator cannot type into, the buttons cmdPrevYear "前一年",
// cmdNextYear "後一年", cmdFirstHalf "上半年" and cmdSecondHalf "下半年" (one of
// the two half buttons visible: the one offering the half not shown), and the
// shortcut menu LabelPopup on every day (left and right click alike).
//
// A host screen supplies what differs:
//   tormic::MjHalfYearCalendar::Host host;
//   host.entries = {"節假日", "工作日"};
//   host.entryColours = {QColor(255, 128, 128), Qt::white};
//   host.colour = [](const QDate& d) { return ...; };          // white = no mark
//   host.labelpop = [](int entry, const QString& cellPath, const QDate& d) { ...store... };
//   host.minYear = 2000; host.maxYear = 2099;                   // 0 = unbounded
//   auto* cal = new tormic::MjHalfYearCalendar(host, this);
//   cal->start(rt::clock().today());
// redraw() colours the days anew after the host's table changed.

#include "platform/tormic/mjdatetime.h"
#include "platform/tormic/monthgrid.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace tormic {

class MjHalfYearCalendar : public QWidget {
    Q_OBJECT
public:
    struct Host {
        QStringList entries;
        QList<QColor> entryColours;
        std::function<QColor(const QDate&)> colour;
        std::function<void(int entry, const QString& cellPath, const QDate& date)> labelpop;
        int minYear = 0;
        int maxYear = 0;
    };
    explicit MjHalfYearCalendar(const Host& host, QWidget* parent = nullptr);

    // The opening: the year of `today`, and the half holding its month.
    void start(const QDate& today);
    // Lays out and colours the six months of the half shown.
    void redraw();
    int year() const { return m_state.year; }
    bool firstHalf() const { return m_state.firstHalf; }
    MjDateTime* month(int n) const; // 1 to 6
    // A cell by its path "Mjdatetime3.date25".
    MjDayCell* cell(const QString& path) const;

    void prevYear();
    void nextYear();
    void showFirstHalf();
    void showSecondHalf();

    // A click on a day: opens LabelPopup and hands the choice to the host.
    void selectitem(const QString& cellPath, const QPoint& globalPos);
    // The date a cell stands for; invalid for an empty cell.
    QDate dateOf(const QString& cellPath) const;
    // How LabelPopup is shown: returns the entry chosen (1-based), 0 when closed
    // without a choice. Tests put their own in place.
    using Chooser = std::function<int(const QStringList& entries, const QPoint& at)>;
    void setChooser(const Chooser& chooser) { m_chooser = chooser; }

    // The hover frame about a navigation button (drawn when the pointer moves over one).
    void highlightme(QWidget* button);
    QWidget* framedButton() const { return m_framed; }
    int framesDrawn() const { return m_framesDrawn; }
    // Frame settings.
    QColor ihighlightcolor = QColor(255, 255, 255);
    QColor ishadowcolor = QColor(128, 128, 128);
    int nhighlightwidth = 2;
    int nmargin = 2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setYear(int year);
    void applyHalf(bool first);

    Host m_host;
    HalfYear m_state;
    MjDateTime* m_months[6] {};
    QLineEdit* m_year = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_second = nullptr;
    QPointer<QWidget> m_framed;
    int m_framesDrawn = 0;
    Chooser m_chooser;
};

} // namespace tormic
