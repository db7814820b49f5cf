#include "devices/forms/optionholiday.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjdatetime.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace devices {

namespace {

QColor colourOf(const Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QPushButton* navButton(const char* name, const QString& tip, const QString& picture, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setAutoDefault(false);
    const QIcon icon(rt::progPath(picture));
    if (picture.isEmpty() || icon.isNull())
        b->setText(tip);
    else
        b->setIcon(icon);
    return b;
}

} // namespace

DoorHolidayPage::DoorHolidayPage(const OptionState& state, QWidget* parent)
    : OptionPage(state, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* previous = navButton("cmdPrevYear", QStringLiteral("前一年"), QStringLiteral("bitmaps/downyear.bmp"), this);
    m_year = new QLineEdit(this);
    m_year->setObjectName(QStringLiteral("Text1"));
    m_year->setReadOnly(true);
    m_year->setMaximumWidth(60);
    auto* next = navButton("cmdNextYear", QStringLiteral("後一年"), QStringLiteral("bitmaps/upyear.bmp"), this);
    m_firstHalf = navButton("cmdFirstHalf", QStringLiteral("上半年"), QString(), this);
    m_secondHalf = navButton("cmdSecondHalf", QStringLiteral("下半年"), QString(), this);
    m_halfFlag = new QCheckBox(this);
    m_halfFlag->setObjectName(QStringLiteral("Check1"));
    m_halfFlag->hide();
    for (QWidget* w : std::initializer_list<QWidget*> { previous, m_year, next, m_firstHalf, m_secondHalf })
        bar->addWidget(w);
    bar->addStretch();
    layout->addLayout(bar);

    auto* months = new QGridLayout;
    for (int n = 1; n <= 6; ++n) {
        auto* m = new tormic::MjDateTime(this);
        m->setObjectName(QStringLiteral("Mjdatetime%1").arg(n));
        months->addWidget(m, (n - 1) / 3, (n - 1) % 3);
        m_months[n - 1] = m;
        connect(m, &tormic::MjDateTime::dayClicked, this,
            [this](const QString& path, const QPoint& pos) { selectitem(path, pos); });
    }
    layout->addLayout(months, 1);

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

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("LabelPopup"));
    for (int entry = 1; entry <= 9; ++entry) {
        QAction* a = m_menu->addAction(holidayEntries().at(entry - 1));
        a->setData(entry);
    }

    connect(previous, &QPushButton::clicked, this, [this] {
        const int y = previousHolidayYear(m_half.year);
        if (y != m_half.year) {
            m_half.year = y;
            redrawHalf();
        }
    });
    connect(next, &QPushButton::clicked, this, [this] {
        const int y = nextHolidayYear(m_half.year);
        if (y != m_half.year) {
            m_half.year = y;
            redrawHalf();
        }
    });
    connect(m_firstHalf, &QPushButton::clicked, this, [this] { setFirstHalf(true); });
    connect(m_secondHalf, &QPushButton::clicked, this, [this] { setFirstHalf(false); });

    // The year of the computer's date, and the half that holds today.
    const QDate today = rt::clock().now().date();
    m_half.year = today.year();
    m_half.firstHalf = true;
    m_halfFlag->setChecked(true);
    setFirstHalf(today.month() <= 6);
    redrawHalf();
}

void DoorHolidayPage::setFirstHalf(bool first)
{
    const bool changed = m_half.firstHalf != first;
    m_half.firstHalf = first;
    m_halfFlag->setChecked(first);
    m_firstHalf->setVisible(!first);
    m_secondHalf->setVisible(first);
    if (changed)
        redrawHalf();
}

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
    m_year->setText(QString::number(m_half.year));
    const QString door = state().nodedoorid;
    const int firstMonth = m_half.firstMonth();
    QHash<QDate, QString> marks;
    if (!door.isEmpty())
        marks = holidayMarks(
            door, QDate(m_half.year, firstMonth, 1), QDate(m_half.year, firstMonth + 5, 1).addMonths(1).addDays(-1));
    // Painting waits until the six months are complete.
    setUpdatesEnabled(false);
    for (int n = 1; n <= 6; ++n) {
        tormic::MjDateTime* m = m_months[n - 1];
        m->setCaption(m_half.caption(n));
        m->filldate(m_half.year, firstMonth + n - 1,
            [&marks](const QDate& d) { return colourOf(holidayColour(marks.value(d))); });
    }
    setUpdatesEnabled(true);
}

QDate DoorHolidayPage::dateOfCellPath(const QString& cellPath) const
{
    const QString monthName = cellPath.section(QLatin1Char('.'), 0, 0);
    const QString cellName = cellPath.section(QLatin1Char('.'), 1, 1);
    tormic::MjDateTime* m = findChild<tormic::MjDateTime*>(monthName);
    tormic::MjDayCell* cell = m ? m->cell(cellName) : nullptr;
    if (!cell || cell->text().isEmpty())
        return QDate();
    return tormic::dateOfCell(m_half.year, m->caption(), cell->text());
}

void DoorHolidayPage::selectitem(const QString& cellPath, const QPoint& globalPos)
{
    const QDate date = dateOfCellPath(cellPath);
    if (!date.isValid())
        return;
    QAction* chosen = m_menu->exec(globalPos);
    if (chosen)
        labelpop(chosen->data().toInt(), cellPath, date);
}

void DoorHolidayPage::labelpop(int entry, const QString& cellPath, const QDate& date)
{
    if (state().nodedoorid.isEmpty() || !state().doorMode)
        return; // marks belong to a door the operator chose
    tormic::MjDateTime* m = findChild<tormic::MjDateTime*>(cellPath.section(QLatin1Char('.'), 0, 0));
    if (tormic::MjDayCell* cell = m ? m->cell(cellPath.section(QLatin1Char('.'), 1, 1)) : nullptr)
        cell->setColour(colourOf(holidayEntryColour(entry)));
    rt::EngineError error;
    if (!applyHolidayEntry(state().nodedoorid, date, entry, &error)) {
        rt::alert(error.text.isEmpty() ? QStringLiteral("資料保存失敗﹗") : error.text,
            rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        redrawHalf();
    }
}

} // namespace devices
