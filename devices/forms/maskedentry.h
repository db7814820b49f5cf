#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace devices {

// A dialog of one masked entry of at most six characters with "確定" and
// "取消": "確定" closes it once store() has kept the entry; when store() fails
// the dialog says `failure` and stays open with the entry for another try.
class MaskedEntryDialog : public QDialog {
    Q_OBJECT
protected:
    // `allowed`: the characters the entry takes, as a regular expression class
    // ("0-9"); `flags`: the window's own flags, when it wants other than a dialog's.
    MaskedEntryDialog(const QString& objectName, const QString& title, const QString& label, const QString& allowed,
        const QString& failure, QWidget* parent, Qt::WindowFlags flags = {});
    // Keeps the entry; false when it could not be stored.
    virtual bool store(const QString& text) = 0;

    QLineEdit* m_entry = nullptr;

private:
    void confirm();
    QString m_failure;
};

} // namespace devices
