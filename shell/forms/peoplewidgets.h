#pragma once

#include <QDate>
#include <QLineEdit>
#include <QString>
#include <QValidator>

class QButtonGroup;
class QGroupBox;
class QWidget;

namespace shell::forms {

// The font of the traditional-character screens.
void useTraditionalFont(QWidget* w);

// A box accepting at most `bytes` bytes of the code page (a double-byte
// character counts 2).
class ByteWidthValidator : public QValidator {
public:
    ByteWidthValidator(int bytes, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    int m_bytes;
};
void limitBytes(QLineEdit* box, int bytes);

// A password box: at most 8 characters, echoed as "*", content selected on entry.
void makePasswordBox(QLineEdit* box);
// Selects a box's whole content each time it is entered.
void selectOnEntry(QLineEdit* box);

// A date box typed and shown year first, as year/month/day with "/".
void makeDateBox(QLineEdit* box);
// The box's date; an invalid date when the box is blank. `ok` false when the
// text is neither blank nor a valid date.
QDate dateOfBox(const QLineEdit* box, bool* ok = nullptr);
void setDateBox(QLineEdit* box, const QDate& date);
// Stored form of a date (ISO text) and back; an invalid variant (NULL) for no date.
QVariant storedDate(const QDate& date);
QDate dateFromStored(const QVariant& value);

// The persons' sort options in a row: the box "Optiongroup1" holding
// Option1..Option4 (用戶編號, 用戶工號, 部門編號, 班別) with the ids 1 to 4 in
// `*order`, the first checked.
QGroupBox* personSortRow(QWidget* owner, QButtonGroup** order);

} // namespace shell::forms
