/*
 * Shows a modal list with OK and Cancel and returns the row chosen; the dialog is a local that
 * owns its widgets, so they go with it when the call ends.
 */
#include "platform/capture/choicedialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace capture {

int chooseFromList(QWidget* parent, const QString& objectName, const QString& title, const QStringList& items,
    int current)
{
    QDialog dialog(parent);
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstChoice"));
    list->addItems(items);
    // An index outside the list, such as -1 for "none known", is not applied.
    if (current >= 0 && current < items.size())
        list->setCurrentRow(current);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click chooses the row and confirms in one step.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // This too is -1 when no row is current, so callers test for 0 or more.
    return list->currentRow();
}

} // namespace capture
