#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class QTableWidget;

namespace tormic {
class TwoListPicker;
}

namespace attendance::rules::forms {

// The roster template dialog `unityplan`: the template days with their shift
// and holiday-work flag, edited in place, given to the persons picked.
class FrmGetcard : public QDialog {
    Q_OBJECT
public:
    // `persons` are the picker items of the roster screen's person list.
    FrmGetcard(const QStringList& persons, QWidget* parent = nullptr);
    // Fills the person list and the template grid.
    void Init();

    // cmdOK: after a Yes, gives the template to every person picked, all or nothing.
    void apply();

protected:
    void changeEvent(QEvent* event) override;

private:
    void loadTemplate();

    QStringList m_persons;
    QListWidget* m_source;
    QListWidget* m_selected;
    QTableWidget* m_grid;
    QPushButton* m_ok;
    tormic::TwoListPicker* m_picker;
    bool m_filling = false;
};

} // namespace attendance::rules::forms
