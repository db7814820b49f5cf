#pragma once

#include <QDialog>

class QLineEdit;

namespace devices {

// The IP address dialog "IP地址": four number boxes, checked as the cursor
// leaves each, and one button that builds the address text.
class FrmIpaddress : public QDialog {
    Q_OBJECT
public:
    // `current`: the address text to edit (trimmed; may be empty).
    explicit FrmIpaddress(const QString& current = QString(), QWidget* parent = nullptr);

    // Runs the dialog modal and gives the new address text: empty, or four
    // numbers without leading zeros joined by dots.
    static QString edit(const QString& current, QWidget* parent = nullptr);
    QString address() const { return m_result; }

    // Splits an address text at its first three dots into the four box texts.
    static QStringList split(const QString& address);

    void reject() override {} // left only with its one button

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool check(int box); // false: refused, message shown, the limit put in the box
    void confirm();
    QLineEdit* m_boxes[4];
    bool m_refusedOnLeave = false;
    QString m_result;
};

} // namespace devices
