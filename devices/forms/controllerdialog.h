#pragma once

#include "devices/exchange.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;
class QFormLayout;
class QVBoxLayout;

namespace tormic {
class MjPickerWidget;
}

namespace devices {

// The controllers with a door in use; empty, after telling the operator so,
// when there is none (the title and message screens then do not open).
QStringList controllersInUseOrTell();

// A modal screen that speaks to one controller chosen from those in use: its
// first row is the drop-down `cboController` ("選擇控制器號﹕") with the first
// controller chosen. The screen adds its rows below and opens m_values itself.
class ControllerDialog : public QDialog {
    Q_OBJECT
protected:
    ControllerDialog(const QString& name, const QString& caption, const QStringList& controllers, QWidget* parent);
    // The communication fields of the chosen controller.
    CommFields chosenController() const;

    QVBoxLayout* m_layout = nullptr;
    QFormLayout* m_form = nullptr;
    QComboBox* m_controller = nullptr;
    DeviceScreenValues m_values;
};

// The picker of a run over several controllers (or doors): "可用控制器﹕" and "選定控制器﹕".
tormic::MjPickerWidget* newControllerPicker(QWidget* parent);
// Offers `items` in sorted order and lets `ok` follow the chosen list; nothing
// is chosen yet, so `ok` starts disabled.
void offerControllers(tormic::MjPickerWidget* picker, QPushButton* ok, const QStringList& items);
// The chosen items in their order.
QStringList chosenItems(const tormic::MjPickerWidget* picker);
// Selects or clears the chosen item at an index; a selection repaints the list
// at once, so that it shows which one a run is at.
std::function<void(int index, bool selected)> chosenMarker(tormic::MjPickerWidget* picker);

} // namespace devices
