#pragma once

#include "devices/forms/optionpage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace devices {

// Page 1 of the editor, "門參數": the current door's options, each stored in
// its `door` row as soon as the control gives it up, the notice that the
// options reach the controller only through the download, and the two
// software door-opening buttons.
class DoorOptionsPage : public OptionPage {
    Q_OBJECT
public:
    DoorOptionsPage(const OptionState& state, QWidget* parent = nullptr);
    void redraw() override;
    // "管制類型", "門磁類型" and "關門時間" can be changed only for slots 0 and 1.
    void setSlotLimited(bool enabled);

private:
    void store(const QString& field, const QVariant& value);
    void storeCode(QComboBox* box, const QString& field);
    void storeGroup(QComboBox* box, const QString& field);
    void openDoor(bool hold);

    QComboBox* m_doorType = nullptr;
    QComboBox* m_sensor = nullptr;
    QComboBox* m_button = nullptr;
    QComboBox* m_entry = nullptr;
    QSpinBox* m_openTime = nullptr;
    QSpinBox* m_closeTime = nullptr;
    QLineEdit* m_duress = nullptr;
    QLineEdit* m_super = nullptr;
    struct Group {
        QCheckBox* check = nullptr;
        QComboBox* box = nullptr;
        QString flagField;
        QString groupField;
    };
    Group m_groups[3];
    int m_loadedDoor = -1; // the door whose values the controls show
};

} // namespace devices
