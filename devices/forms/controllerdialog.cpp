#include "devices/forms/controllerdialog.h"

#include "platform/runtime/prompter.h"
#include "platform/tormic/mjpicker.h"

#include <QComboBox>
#include <QFormLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace devices {

QStringList controllersInUseOrTell()
{
    const QStringList controllers = controllerItemsInUse();
    if (controllers.isEmpty()) {
        rt::prompter().beep();
        rt::prompter().messageBox(QStringLiteral("文件中沒有控制器號可進行通訊﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION,
            QStringLiteral("信息"));
    }
    return controllers;
}

ControllerDialog::ControllerDialog(
    const QString& name, const QString& caption, const QStringList& controllers, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    m_layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_controller = new QComboBox(this);
    m_controller->setObjectName(QStringLiteral("cboController"));
    m_controller->setEditable(false);
    m_controller->addItems(controllers);
    m_controller->setCurrentIndex(0);
    m_form->addRow(QStringLiteral("選擇控制器號﹕"), m_controller);
    m_layout->addLayout(m_form);
}

CommFields ControllerDialog::chosenController() const
{
    return fieldsFromControllerItem(m_controller->currentText());
}

tormic::MjPickerWidget* newControllerPicker(QWidget* parent)
{
    return new tormic::MjPickerWidget(QStringLiteral("可用控制器﹕"), QStringLiteral("選定控制器﹕"), parent);
}

void offerControllers(tormic::MjPickerWidget* picker, QPushButton* ok, const QStringList& items)
{
    tormic::TwoListPicker* lists
        = picker->bind(ok, QStringLiteral("可用控制器選項為空﹗"), tormic::TwoListPicker::Sorted);
    for (const QString& item : items)
        lists->addSource(item);
    // The picker keeps the button right from the first activation on.
    ok->setEnabled(false);
}

QStringList chosenItems(const tormic::MjPickerWidget* picker)
{
    QStringList items;
    for (int i = 0; i < picker->lstSelected->count(); ++i)
        items << picker->lstSelected->item(i)->text();
    return items;
}

std::function<void(int, bool)> chosenMarker(tormic::MjPickerWidget* picker)
{
    QListWidget* chosen = picker->lstSelected;
    return [chosen](int index, bool selected) {
        QListWidgetItem* item = chosen->item(index);
        if (!item)
            return;
        // Selecting marks the item's row for drawing. The controller in hand
        // shows at once, during its exchange, drawn with whatever else waits
        // (the row it took the mark from); only its row is drawn, not the whole
        // list with its frame and scroll bars. Taking the mark off shows with
        // the next one, or when the event loop runs.
        item->setSelected(selected);
        if (selected)
            chosen->viewport()->repaint(chosen->visualItemRect(item));
    };
}

} // namespace devices
