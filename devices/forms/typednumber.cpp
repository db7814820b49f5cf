/*
 * Limits an editable drop-down to two typed digits and reports a number that is out of range.
 */
#include "devices/forms/typednumber.h"

#include "platform/runtime/prompter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace devices {

void takeTypedNumbers(QComboBox* box)
{
    // This comes first because the line edit used below exists only in an editable box.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->lineEdit()->setMaxLength(2);
    // The pattern also admits an empty text, so callers must expect a blank box.
    box->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), box->lineEdit()));
}

void refuseTypedNumber(const QString& what, int highest)
{
    rt::prompter().beep();
    // The upper bound is padded to two digits: 7 is shown as 07.
    rt::prompter().messageBox(QStringLiteral("%1須為00至%2﹗").arg(what).arg(highest, 2, 10, QLatin1Char('0')),
        rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
}

} // namespace devices
