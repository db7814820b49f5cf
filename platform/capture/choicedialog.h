#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace capture {

// The controls' own dialogs: a list to choose one item from. The index chosen,
// or -1 when the operator cancels.
int chooseFromList(QWidget* parent, const QString& objectName, const QString& title, const QStringList& items,
    int current);

} // namespace capture
