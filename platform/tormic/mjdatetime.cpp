/*
 * Builds a caption over a grid of seven weekday columns and six week rows, then reuses the same 42
 * cells for whichever month filldate() is given. Clicks travel upward: a cell reports the button
 * and pointer position, and the month control adds its own and the cell's object names before
 * passing them on. The caption is separate state, which filldate() leaves alone.
 */
#include "platform/tormic/mjdatetime.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tormic {

MjDayCell::MjDayCell(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setMinimumSize(22, 18);
    setColour(Qt::white);
}

void MjDayCell::setColour(const QColor& c)
{
    // The palette's Window colour is what gets painted, and only because the constructor turned on
    // autoFillBackground; m_colour keeps the plain value for colour().
    m_colour = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
}

void MjDayCell::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        Q_EMIT clicked(e->button(), e->globalPosition().toPoint());
        e->accept();
        return;
    }
    // Other buttons take the label's normal handling and emit no click.
    QLabel::mousePressEvent(e);
}

MjDateTime::MjDateTime(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mjdatetime"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    yearmonth = new QLabel(this);
    yearmonth->setObjectName(QStringLiteral("yearmonth"));
    yearmonth->setAlignment(Qt::AlignCenter);
    layout->addWidget(yearmonth);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    const QStringList heads { QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
        QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六") };
    for (int c = 0; c < 7; ++c) {
        auto* h = new QLabel(heads.at(c), this);
        h->setAlignment(Qt::AlignCenter);
        grid->addWidget(h, 0, c);
    }
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            auto* cell = new MjDayCell(this);
            cell->setObjectName(cellName(r + 1, c + 1));
            cell->hide();
            // The control's objectName is read at click time, so a host may rename the control
            // after construction and still receive the new name in the path.
            connect(cell, &MjDayCell::clicked, this, [this, cell](Qt::MouseButton b, const QPoint& pos) {
                if (cell->isVisible())
                    Q_EMIT dayClicked(objectName() + QLatin1Char('.') + cell->objectName(), pos, b);
            });
            // Hidden cells keep their place so the grid does not shift.
            QSizePolicy sp = cell->sizePolicy();
            sp.setRetainSizeWhenHidden(true);
            cell->setSizePolicy(sp);
            m_cells[r][c] = cell;
            grid->addWidget(cell, r + 1, c);
        }
    }
    layout->addLayout(grid);
}

void MjDateTime::filldate(int year, int month, const Colour& colour)
{
    m_year = year;
    m_month = month;
    // Every cell is reset first because months start on different weekdays and differ in length,
    // so a cell used last time may have no day now.
    for (auto& row : m_cells) {
        for (MjDayCell* cell : row) {
            cell->clear();
            cell->hide();
            cell->setColour(Qt::white);
        }
    }
    const MonthLayout layout = layoutMonth(year, month);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            const int d = layout.day[r][c];
            // Zero marks a grid place outside the month; its cell stays hidden.
            if (d == 0)
                continue;
            MjDayCell* cell = m_cells[r][c];
            cell->setText(QString::number(d));
            cell->setColour(colour ? colour(QDate(year, month, d)) : QColor(Qt::white));
            cell->show();
        }
    }
}

void MjDateTime::setCaption(const QString& caption)
{
    yearmonth->setText(caption);
}

QString MjDateTime::caption() const
{
    return yearmonth->text();
}

MjDayCell* MjDateTime::cell(const QString& name) const
{
    // Names are compared exactly, and hidden cells are found too; an unknown name gives null.
    for (const auto& row : m_cells) {
        for (MjDayCell* c : row) {
            if (c->objectName() == name)
                return c;
        }
    }
    return nullptr;
}

} // namespace tormic
