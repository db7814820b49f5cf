/*
 * Supplies the defaults a record screen starts from: record actions that do nothing, error
 * messages, and a close path that ends in Destroy(). Closing the window and finishing the dialog
 * both go through runDestroy(), where a flag lets Destroy() run once. OrderEntry adds overridable
 * calls of its own on top.
 */
#include "platform/tormic/mjbaseform.h"

#include "platform/runtime/prompter.h"

#include <QCloseEvent>

namespace tormic {

MjBaseForm::MjBaseForm(QWidget* parent)
    : QDialog(parent)
{
}

MjBaseForm::~MjBaseForm() = default;

bool MjBaseForm::Init()
{
    m_initialised = true;
    return true;
}

void MjBaseForm::Destroy() { }

bool MjBaseForm::addnew()
{
    return false;
}

bool MjBaseForm::save()
{
    return true;
}

void MjBaseForm::restore() { }

bool MjBaseForm::deleteRecord()
{
    return false;
}

void MjBaseForm::first() { }

void MjBaseForm::prior() { }

void MjBaseForm::next() { }

void MjBaseForm::last() { }

void MjBaseForm::Error(int nError, const QString& cMethod, int nLine, const QString& text)
{
    Q_UNUSED(nLine);
    const QString method = cMethod.toLower();
    // The method name picks the message: "Insert" is lowered to "insert" and shows aErrorMsg[1],
    // while "save" falls to aErrorMsg[2]. An empty message drops through to the numbered alert
    // below.
    if (nError == rt::ERR_TRIGGER) {
        QString message;
        if (method == QLatin1String("addnew") || method == QLatin1String("insert"))
            message = aErrorMsg[1];
        else if (method == QLatin1String("delete") || method == QLatin1String("deleterecord"))
            message = aErrorMsg[3];
        else
            message = aErrorMsg[2];
        if (!message.isEmpty()) {
            rt::alert(message, rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
            return;
        }
    }
    rt::alert(QStringLiteral("錯誤 %1﹕%2").arg(nError).arg(text), rt::MB_ICONSTOP, QStringLiteral("錯誤"));
}

void MjBaseForm::Error(const rt::EngineError& error, const QString& cMethod)
{
    Error(error.number, cMethod, 0, error.text);
}

void MjBaseForm::runDestroy()
{
    if (m_destroyed)
        return;
    // Set before the call, so a Destroy() that closes the screen again does not re-enter.
    m_destroyed = true;
    Destroy();
}

void MjBaseForm::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        runDestroy();
}

void MjBaseForm::done(int r)
{
    // Destroy() runs before QDialog::done() hides the dialog and emits finished().
    runDestroy();
    QDialog::done(r);
}

OrderEntry::OrderEntry(QWidget* parent)
    : MjBaseForm(parent)
{
}

bool OrderEntry::Save()
{
    return true;
}

void OrderEntry::RefreshForm()
{
    update();
}

void OrderEntry::RefreshCustomerInfo() { }

} // namespace tormic
