#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QButtonGroup;
class QGridLayout;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace devices {

// What the two dialogs of default numbers share: number boxes under their
// labels, groups of options, the note, and "設置為當前默認值", which the
// operator's first change enables and which keeps the screen open with the
// operator's values when MENJIN.INI cannot be written.
class ReaderDialog : public QDialog {
    Q_OBJECT
protected:
    ReaderDialog(const QString& objectName, const QString& title, QWidget* parent);

    struct Option {
        QString name; // objectName of the button
        QString text;
        int id = 0;
    };
    // A group box of options laid out in a row, added to the dialog.
    QButtonGroup* addOptions(const QString& title, const QString& name, const QList<Option>& options);
    // A number box in column `column` of `grid`, its label above it.
    QSpinBox* addNumberBox(
        QGridLayout* grid, int column, const QString& label, const QString& name, int min, int max, const QString& tip);
    // The note and the button row, last in the dialog.
    void finish(const QString& note);
    // Saving is enabled from now on.
    void changed();
    // Closes the dialog when `written`, else says so and stays open.
    void saved(bool written);

    QVBoxLayout* m_layout = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace devices
