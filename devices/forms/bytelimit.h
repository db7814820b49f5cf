#pragma once

#include <QValidator>

class QLineEdit;

namespace devices {

// Refuses an edit that would make a box's text longer than `bytes` in the
// controllers' code page (1 byte per ASCII character, 2 per other), the way the
// controllers count a text.
class ByteLimitValidator : public QValidator {
    Q_OBJECT
public:
    ByteLimitValidator(int bytes, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    int m_bytes;
};

// Limits the box to `bytes` (and to as many characters, which never hold more).
void limitToBytes(QLineEdit* box, int bytes);

} // namespace devices
