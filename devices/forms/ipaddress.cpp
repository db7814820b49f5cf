/*
 * Lets the operator edit an IPv4 address in four small boxes and gives it back as dotted text.
 * split() spreads the current address over the boxes, the event filter checks a box when the
 * cursor leaves it, and confirm() joins the boxes again. Both use check(), which reports a bad
 * value, replaces it and returns the cursor. m_refusedOnLeave links the two, so that a press on
 * the button that exposed a bad value does not also close the dialog.
 */
#include "devices/forms/ipaddress.h"

#include "platform/runtime/prompter.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace devices {

namespace {

// The numeric value of a box: its leading digits, 0 without any.
int valueOf(const QString& text)
{
    // Stops at the first character that is no digit: "12 3" gives 12, and an empty box gives 0.
    const QString t = text.trimmed();
    int i = 0;
    while (i < t.size() && t.at(i).isDigit())
        ++i;
    return i == 0 ? 0 : t.left(i).toInt();
}

} // namespace

// Cuts at the first three dots and gives four parts in every case. "10.1" becomes "10", "1" and
// two empty parts; in "1.2.3.4.5" the last part is "4.5".
QStringList FrmIpaddress::split(const QString& address)
{
    QStringList parts { QString(), QString(), QString(), QString() };
    if (address.trimmed().isEmpty())
        return parts;
    QString rest = address.trimmed();
    for (int i = 0; i < 3; ++i) {
        const int dot = rest.indexOf(u'.');
        if (dot < 0) {
            parts[i] = rest;
            return parts;
        }
        parts[i] = rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    parts[3] = rest;
    return parts;
}

FrmIpaddress::FrmIpaddress(const QString& current, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIpaddress"));
    setWindowTitle(QStringLiteral("IP地址"));
    setModal(true);
    // Neither a close box nor a control menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("IP地址﹕"), this);
    label->setObjectName(QStringLiteral("Label1"));
    row->addWidget(label);
    const QStringList parts = split(current);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            row->addWidget(new QLabel(QStringLiteral("."), this));
        m_boxes[i] = new QLineEdit(this);
        m_boxes[i]->setObjectName(QStringLiteral("txtIp%1").arg(i + 1));
        m_boxes[i]->setMaxLength(3);
        m_boxes[i]->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,3}")), m_boxes[i]));
        // setText() does not consult the validator, but the maximum length still cuts the part to
        // three characters.
        m_boxes[i]->setText(parts.at(i));
        m_boxes[i]->installEventFilter(this);
        row->addWidget(m_boxes[i]);
    }
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &FrmIpaddress::confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

QString FrmIpaddress::edit(const QString& current, QWidget* parent)
{
    FrmIpaddress dialog(current, parent);
    // How the dialog ended is not looked at; the answer comes from address() alone.
    dialog.exec();
    return dialog.address();
}

bool FrmIpaddress::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        for (int i = 0; i < 4; ++i) {
            // Switching windows or opening a popup does not count as leaving the box. Without this
            // test, the message box shown by check() could set off further checks.
            if (watched != m_boxes[i] || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                continue;
            m_refusedOnLeave = !check(i);
            if (m_refusedOnLeave)
                QTimer::singleShot(0, m_boxes[i], [box = m_boxes[i]] { box->setFocus(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Allows 1 to 223 in the first box and 0 to 255 in the others; a blank box passes. A refused value
// becomes the upper limit, so "300" in the second box turns into 255 and "0" in the first into
// 223.
bool FrmIpaddress::check(int box)
{
    const QString text = m_boxes[box]->text().trimmed();
    const int value = valueOf(text);
    const bool first = box == 0;
    if (first && text.isEmpty())
        return true;
    const int low = first ? 1 : 0;
    const int high = first ? 223 : 255;
    if (value >= low && value <= high)
        return true;
    rt::prompter().messageBox(text + QStringLiteral("不是一個有效項目。請指定一個介于%1到%2之間的數值。").arg(low).arg(high),
                              rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
    m_boxes[box]->setText(QString::number(high));
    m_boxes[box]->setFocus();
    return false;
}

void FrmIpaddress::confirm()
{
    // The button pressed while the cursor is in a box checks that box first.
    for (int i = 0; i < 4; ++i)
        if (m_boxes[i]->hasFocus() && !check(i))
            return;
    if (m_refusedOnLeave) { // the press that made the cursor leave a refused box
        // Used up by this press, so the next one goes through with the corrected value.
        m_refusedOnLeave = false;
        return;
    }
    bool allEmpty = true;
    QStringList parts;
    for (QLineEdit* b : m_boxes) {
        allEmpty = allEmpty && b->text().trimmed().isEmpty();
        parts << QString::number(valueOf(b->text()));
    }
    m_result = allEmpty ? QString() : parts.join(u'.');
    accept();
}

} // namespace devices
