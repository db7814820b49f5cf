#pragma once

#include <QDialog>

class QComboBox;

namespace cards {

// The door-permission picker "設置IC卡權限": one door in use and one access group;
// its result is the registration string of the new door line, or empty text.
class FrmTimlimit : public QDialog {
    Q_OBJECT
public:
    explicit FrmTimlimit(QWidget* parent = nullptr);

    // Runs the picker modal; empty text when cancelled or when no door is in use (after the message).
    static QString pick(QWidget* parent = nullptr);
    // False when no door is in use: the message was shown and the dialog must not open.
    bool ready() const { return m_ready; }
    QString result() const { return m_result; }

private:
    void confirm();
    QComboBox* m_doors = nullptr;
    QComboBox* m_groups = nullptr;
    bool m_ready = false;
    QString m_result;
};

} // namespace cards
