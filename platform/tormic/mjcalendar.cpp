/*
 * Shows half a year as six month controls and lets the operator mark days from a popup menu. The
 * navigation buttons change the year or half in m_state, and redraw() refills the months from it
 * with the host's colour function. A day click travels through selectitem() to the chooser, then
 * to the cell's colour and the host's labelpop. The constructor only builds the controls, so
 * start() must follow to fill them. Mouse events filtered from the buttons drive the hover frame
 * that paintEvent() draws around them.
 */
#include "platform/tormic/mjcalendar.h"

#include "platform/runtime/progfolder.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tormic {

MjHalfYearCalendar::MjHalfYearCalendar(const Host& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("calendar"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [this, bar](const char* name, const QString& tip, const char* picture) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        // A null picture name or an unreadable file leaves the pixmap null, and the button then
        // shows its tip as text.
        const QPixmap pix(picture ? rt::resolveNoCase(rt::programFolder(), QString::fromLatin1(picture)) : QString());
        if (pix.isNull())
            b->setText(tip);
        else
            b->setIcon(QIcon(pix));
        // Without tracking, move events reach the filter only while a mouse button is held.
        b->setMouseTracking(true);
        b->installEventFilter(this);
        bar->addWidget(b);
        return b;
    };
    m_prev = button("cmdPrevYear", QStringLiteral("前一年"), "bitmaps/downyear.bmp");
    m_year = new QLineEdit(this);
    m_year->setObjectName(QStringLiteral("txtYear"));
    m_year->setReadOnly(true);
    m_year->setMaximumWidth(60);
    m_year->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_year);
    m_next = button("cmdNextYear", QStringLiteral("後一年"), "bitmaps/upyear.bmp");
    m_first = button("cmdFirstHalf", QStringLiteral("上半年"), nullptr);
    m_second = button("cmdSecondHalf", QStringLiteral("下半年"), nullptr);
    bar->addStretch();
    layout->addLayout(bar);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        m_months[i] = new MjDateTime(this);
        m_months[i]->setObjectName(QStringLiteral("Mjdatetime%1").arg(i + 1));
        // Three months to a row: i = 4 (Mjdatetime5) lands in row 1, column 1.
        grid->addWidget(m_months[i], i / 3, i % 3);
        connect(m_months[i], &MjDateTime::dayClicked, this,
            [this](const QString& path, const QPoint& pos, Qt::MouseButton) { selectitem(path, pos); });
    }
    layout->addLayout(grid);
    connect(m_prev, &QPushButton::clicked, this, &MjHalfYearCalendar::prevYear);
    connect(m_next, &QPushButton::clicked, this, &MjHalfYearCalendar::nextYear);
    connect(m_first, &QPushButton::clicked, this, &MjHalfYearCalendar::showFirstHalf);
    connect(m_second, &QPushButton::clicked, this, &MjHalfYearCalendar::showSecondHalf);
    // The default chooser blocks in exec() until the menu closes. Action indexes count from 0, so
    // adding 1 keeps 0 free to mean no choice.
    m_chooser = [this](const QStringList& entries, const QPoint& at) {
        QMenu popup(this);
        popup.setObjectName(QStringLiteral("LabelPopup"));
        auto* shadow = new QGraphicsDropShadowEffect(&popup);
        shadow->setBlurRadius(6);
        shadow->setOffset(2, 2);
        popup.setGraphicsEffect(shadow);
        for (const QString& e : entries)
            popup.addAction(e);
        QAction* chosen = popup.exec(at);
        return chosen ? int(popup.actions().indexOf(chosen)) + 1 : 0;
    };
    m_state.firstHalf = true;
}

void MjHalfYearCalendar::start(const QDate& today)
{
    m_state.firstHalf = true;
    setYear(today.year());
    // The half of the current month, as if its button were clicked.
    if (today.month() > 6)
        showSecondHalf();
    else
        showFirstHalf();
}

void MjHalfYearCalendar::setYear(int year)
{
    m_state.year = year;
    m_year->setText(QString::number(year));
    redraw();
}

void MjHalfYearCalendar::redraw()
{
    // The six months appear at once.
    setUpdatesEnabled(false);
    for (int n = 1; n <= 6; ++n) {
        MjDateTime* m = m_months[n - 1];
        m->setCaption(m_state.caption(n));
        // With firstMonth() at 7, n = 3 fills month 7 + 3 - 1 = 9.
        m->filldate(m_state.year, m_state.firstMonth() + n - 1, m_host.colour);
    }
    setUpdatesEnabled(true);
}

MjDateTime* MjHalfYearCalendar::month(int n) const
{
    return n >= 1 && n <= 6 ? m_months[n - 1] : nullptr;
}

MjDayCell* MjHalfYearCalendar::cell(const QString& path) const
{
    // "Mjdatetime3.date25" splits at the first dot: "Mjdatetime3" picks the month by exact name,
    // and "date25" is looked up inside it.
    const QString monthName = path.section(QLatin1Char('.'), 0, 0);
    for (MjDateTime* m : m_months) {
        if (m->objectName() == monthName)
            return m->cell(path.section(QLatin1Char('.'), 1));
    }
    return nullptr;
}

void MjHalfYearCalendar::prevYear()
{
    // A bound of 0 switches the check off. With minYear 2000 and 2000 on show, 1999 is refused and
    // nothing changes.
    if (m_host.minYear && m_state.year - 1 < m_host.minYear)
        return;
    setYear(m_state.year - 1);
}

void MjHalfYearCalendar::nextYear()
{
    if (m_host.maxYear && m_state.year + 1 > m_host.maxYear)
        return;
    setYear(m_state.year + 1);
}

void MjHalfYearCalendar::applyHalf(bool first)
{
    // Redraws only on a real change; the callers set the half buttons either way, which start()
    // relies on when the first half is already current.
    if (m_state.firstHalf != first) {
        m_state.firstHalf = first;
        redraw();
    }
}

void MjHalfYearCalendar::showFirstHalf()
{
    applyHalf(true);
    m_first->hide();
    m_second->show();
}

void MjHalfYearCalendar::showSecondHalf()
{
    applyHalf(false);
    m_second->hide();
    m_first->show();
}

QDate MjHalfYearCalendar::dateOf(const QString& cellPath) const
{
    const MjDayCell* c = cell(cellPath);
    const QString monthName = cellPath.section(QLatin1Char('.'), 0, 0);
    for (const MjDateTime* m : m_months) {
        // The date is read back from what is displayed, the month's caption and the cell's text,
        // so changing either format affects this lookup. An unknown path yields an invalid date.
        if (m->objectName() == monthName && c)
            return dateOfCell(m_state.year, m->caption(), c->text());
    }
    return QDate();
}

void MjHalfYearCalendar::selectitem(const QString& cellPath, const QPoint& globalPos)
{
    const QDate date = dateOf(cellPath);
    if (!date.isValid() || m_host.entries.isEmpty())
        return;
    const int entry = m_chooser(m_host.entries, globalPos);
    // setChooser() can install any function, so the range is checked before entry - 1 is used as
    // an index.
    if (entry < 1 || entry > m_host.entries.size())
        return; // closed without a choice
    // entryColours may be shorter than entries: with one colour, entry 2 leaves the cell as it is
    // but still reaches labelpop.
    if (MjDayCell* c = cell(cellPath); c && entry <= m_host.entryColours.size())
        c->setColour(m_host.entryColours.at(entry - 1));
    if (m_host.labelpop)
        m_host.labelpop(entry, cellPath, date);
}

void MjHalfYearCalendar::highlightme(QWidget* button)
{
    // Repeated moves over the same button stop here, so they cause no repaint. The frame stays
    // after the pointer leaves, until another button is entered.
    if (!button || button == m_framed)
        return;
    m_framed = button;
    ++m_framesDrawn;
    update();
}

bool MjHalfYearCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) && watched->isWidgetType())
        highlightme(static_cast<QWidget*>(watched));
    return QWidget::eventFilter(watched, event);
}

void MjHalfYearCalendar::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_framed || !m_framed->isVisible())
        return;
    // The buttons are children of this widget, so their geometry is already in its coordinates. A
    // button spanning x 10 to 29 with margin 2 gives r from 8 to 31; at width 2 the strips cover 6
    // to 7 and 32 to 33.
    const QRect r = m_framed->geometry().adjusted(-nmargin, -nmargin, nmargin, nmargin);
    QPainter p(this);
    const int w = nhighlightwidth;
    p.fillRect(QRect(r.left() - w, r.top() - w, w, r.height() + 2 * w), ihighlightcolor); // left
    p.fillRect(QRect(r.left() - w, r.top() - w, r.width() + 2 * w, w), ihighlightcolor); // top
    // Drawn after the light strips, so the shadow colour wins the bottom-left and top-right
    // corners where they overlap.
    p.fillRect(QRect(r.left() - w, r.bottom() + 1, r.width() + 2 * w, w), ishadowcolor); // bottom
    p.fillRect(QRect(r.right() + 1, r.top() - w, w, r.height() + 2 * w), ishadowcolor); // right
}

} // namespace tormic
