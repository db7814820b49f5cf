#pragma once

// The month control of the half-year calendars: a caption label `yearmonth` and
// 42 day cells `date11` .. `date67` (row digit 1-6, weekday digit 1-7, 1 = Sunday).
//
// A host screen places six of them (objectNames Mjdatetime1 .. Mjdatetime6) and
//   m->filldate(year, month, [](const QDate& d) { return colourOf(d); }); // white = no mark
//   connect(m, &MjDateTime::dayClicked, this, &Host::selectitem);   // left and right click alike
// The layout itself is the plain logic of monthgrid.h.

#include "platform/tormic/monthgrid.h"

#include <QColor>
#include <QLabel>
#include <QWidget>
#include <functional>

namespace tormic {

// One day cell: a caption, a visible flag and a background colour; reports clicks.
class MjDayCell : public QLabel {
    Q_OBJECT
public:
    explicit MjDayCell(QWidget* parent = nullptr);
    void setColour(const QColor& c);
    QColor colour() const { return m_colour; }

Q_SIGNALS:
    void clicked(Qt::MouseButton button, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    QColor m_colour = Qt::white;
};

class MjDateTime : public QWidget {
    Q_OBJECT
public:
    explicit MjDateTime(QWidget* parent = nullptr);

    using Colour = std::function<QColor(const QDate&)>;
    // Clears the 42 cells (empty, hidden, white), then shows each day of the
    // month in its cell, coloured by `colour` (white without one).
    void filldate(int year, int month, const Colour& colour = Colour());
    void setCaption(const QString& caption);
    QString caption() const;
    MjDayCell* cell(const QString& name) const;
    int year() const { return m_year; }
    int month() const { return m_month; }

    QLabel* yearmonth = nullptr;

Q_SIGNALS:
    // A day was clicked: "Mjdatetime3.date25", the pointer position, the button.
    void dayClicked(const QString& cellPath, const QPoint& globalPos, Qt::MouseButton button);

private:
    MjDayCell* m_cells[6][7] {};
    int m_year = 0;
    int m_month = 0;
};

} // namespace tormic
