#pragma once

#include "devices/forms/optionpage.h"

#include <QList>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

namespace devices {

// Page 5 of the editor, "應用群組": the current door's 16 user groups. One
// group is chosen by its button; its fifteen zone fields are edited in the
// combos and stored at once; beside each the hours of the chosen zone.
class UsegroupPage : public OptionPage {
    Q_OBJECT
public:
    UsegroupPage(const OptionState& state, QWidget* parent = nullptr);
    void redraw() override;
    void activate() override;
    void doorChosen() override;

    // The chosen group, 0 to 15.
    int group() const { return m_group; }
    // Chooses group g as a click on its button does.
    void chooseGroup(int g);

private:
    void refresh();
    void zoneChosen(int row, int index);
    int m_group = 0;
    qint64 m_record = 0; // the chosen group's `usegroup` row of the current door; 0 when none
    QList<QPushButton*> m_buttons;
    QList<QComboBox*> m_combos;
    QList<QLabel*> m_summaries;
};

} // namespace devices
