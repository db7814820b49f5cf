#pragma once

#include "devices/paramcopy.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace devices {

// The copy dialog "複製參數": copies the parameters of one door, and of its
// controller, onto the doors chosen in its list.
class FrmCopycs : public QDialog {
    Q_OBJECT
public:
    // `sourceDoor`: the 4-digit number of the door whose parameters are copied.
    explicit FrmCopycs(const QString& sourceDoor, QWidget* parent = nullptr);

    // Runs the dialog modal for the door `sourceDoor`.
    static void run(const QString& sourceDoor, QWidget* parent = nullptr);

    // The parts chosen by the six boxes.
    CopyParts parts() const;

private:
    void copy();
    QString m_source;
    QList<CopyDoor> m_doors;
    QListWidget* m_list;
    QLineEdit* m_sourceText;
    QCheckBox* m_door;
    QCheckBox* m_segments;
    QCheckBox* m_zones;
    QCheckBox* m_holidays;
    QCheckBox* m_groups;
    QCheckBox* m_controller;
};

} // namespace devices
