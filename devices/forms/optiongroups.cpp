/*
 * Lets the operator choose one of sixteen user groups and assign a time zone to each weekday and
 * holiday type for the current door. Choosing a group or a door, or redrawing, leads to refresh(),
 * which finds the group's record and fills the fifteen rows from it. zoneChosen() then writes a
 * single row to that record and updates the summary beside it. m_record links the two: it must
 * come from the latest refresh(), and at 0 the combos are disabled and nothing is written.
 */
#include "devices/forms/optiongroups.h"

#include "devices/usergroups.h"
#include "platform/runtime/prompter.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace devices {

namespace {

// The position is the row number handed to storeGroupZone() and the index into groupZones(), so
// the order must not change: 0 to 6 are the weekdays from Sunday, 7 to 14 the eight holiday types.
const char* const kRowCaptions[15] = { "星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "類型一",
    "類型二", "類型三", "類型四", "類型五", "類型六", "類型七", "類型八" };

} // namespace

UsegroupPage::UsegroupPage(const OptionState& state, QWidget* parent)
    : OptionPage(state, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(2);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int g = 0; g < 16; ++g) {
        auto* b = new QPushButton(QStringLiteral("%1#").arg(g, 2, 10, QLatin1Char('0')), this);
        b->setObjectName(QStringLiteral("cmdGroup%1").arg(g, 2, 10, QLatin1Char('0')));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setMinimumWidth(36);
        group->addButton(b, g);
        buttonRow->addWidget(b);
        m_buttons << b;
        connect(b, &QPushButton::clicked, this, [this, g] { chooseGroup(g); });
    }
    // The last button is group 15, the one the tip describes.
    m_buttons.last()->setToolTip(
        QStringLiteral("超級群組﹕此群組內的用戶不論控制器的設定是“刷卡加密碼”都可“只需刷卡”進入。"));
    layout->addLayout(buttonRow);

    auto* grid = new QGridLayout;
    auto heading = [&](const QString& text, int row) {
        auto* l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("font-weight: bold"));
        grid->addWidget(l, row, 0, 1, 3);
        return l;
    };
    heading(QStringLiteral("星期安排"), 0)->setObjectName(QStringLiteral("lblWeek"));
    int line = 1;
    for (int row = 0; row < 15; ++row) {
        if (row == 7)
            heading(QStringLiteral("假日安排"), line++)->setObjectName(QStringLiteral("lblHoliday"));
        auto* caption = new QLabel(QString::fromUtf8(kRowCaptions[row]), this);
        caption->setObjectName(QStringLiteral("Label%1").arg(row + 1));
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("Combo%1").arg(row + 1));
        combo->setEditable(false);
        combo->addItems(zoneNumbers());
        // Filling a list selects its first item; this clears it, so no zone appears chosen before
        // a record has been read.
        combo->setCurrentIndex(-1);
        auto* summary = new QLabel(this);
        // Captions are named "Label1" to "Label15", summaries "Label18" to "Label32".
        summary->setObjectName(QStringLiteral("Label%1").arg(row + 18));
        grid->addWidget(caption, line, 0);
        grid->addWidget(combo, line, 1);
        grid->addWidget(summary, line, 2);
        ++line;
        m_combos << combo;
        m_summaries << summary;
        connect(combo, &QComboBox::activated, this, [this, row](int index) { zoneChosen(row, index); });
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch();
    // Marks the starting group directly, because chooseGroup() would also read the record.
    for (int g = 0; g < 16; ++g)
        m_buttons.at(g)->setStyleSheet(g == m_group ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    m_buttons.at(m_group)->setChecked(true);
}

void UsegroupPage::chooseGroup(int g)
{
    if (g < 0 || g > 15)
        return;
    m_group = g;
    for (int i = 0; i < 16; ++i)
        m_buttons.at(i)->setStyleSheet(i == g ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    // Needed when the group is chosen by a call and not by a click on its button.
    m_buttons.at(g)->setChecked(true);
    activate();
}

void UsegroupPage::redraw()
{
    refresh();
}

void UsegroupPage::activate()
{
    refresh();
}

void UsegroupPage::doorChosen()
{
    refresh();
}

// Positions the chosen group's row of the current door, shows its zones and
// computes every summary. Without that row the combos show nothing and edit nothing.
void UsegroupPage::refresh()
{
    const QString door = state().nodedoorid;
    // 0 means no record: without a door the lookup is skipped.
    m_record = door.isEmpty() ? 0 : groupRecord(door, m_group);
    const QStringList zones = groupZones(m_record);
    const ZoneSummaries summaries(door);
    for (int row = 0; row < m_combos.size(); ++row) {
        const QSignalBlocker blocker(m_combos.at(row));
        // A record with fewer zones than rows leaves the remaining combos empty. findText() gives
        // -1 for a zone that is not in the list, which also shows as no choice.
        const QString zone = row < zones.size() ? zones.at(row) : QString();
        m_combos.at(row)->setCurrentIndex(m_combos.at(row)->findText(zone));
        m_combos.at(row)->setEnabled(m_record > 0);
        bool found = false;
        const QString text = summaries.summary(zone, &found);
        m_summaries.at(row)->setText(found ? text : QString());
    }
}

// Writes the chosen zone to the record found by refresh(). On failure refresh() brings the stored
// zone back into the combo; on success only this row's summary is worked out again, as the other
// rows have not changed.
void UsegroupPage::zoneChosen(int row, int index)
{
    if (m_record <= 0 || index < 0)
        return;
    const QString zone = m_combos.at(row)->itemText(index);
    rt::EngineError error;
    if (!storeGroupZone(m_record, row, zone, &error)) {
        rt::alert(QStringLiteral("應用群組未能保存﹗") + error.text, rt::MB_OK | rt::MB_ICONEXCLAMATION,
            QStringLiteral("錯誤"));
        refresh();
        return;
    }
    bool found = false;
    const QString text = ZoneSummaries(state().nodedoorid).summary(zone, &found);
    m_summaries.at(row)->setText(found ? text : QString());
}

} // namespace devices
