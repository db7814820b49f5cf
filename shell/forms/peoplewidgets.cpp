/*
 * Sets up plain line edits for the people screens (byte limits, masking, selection on entry,
 * dates) and builds the row of sort options. A date has two text forms, with slashes in the box
 * and ISO in storage, and an invalid QDate stands for no date in both. Validators and event
 * filters are children of the box they serve and are destroyed with it.
 */
#include "shell/forms/peoplewidgets.h"

#include "platform/runtime/codepage.h"
#include "shell/operators.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

namespace shell::forms {

void useTraditionalFont(QWidget* w)
{
    QFont f = w->font();
    f.setFamily(QStringLiteral("Noto Sans CJK TC"));
    w->setFont(f);
}

ByteWidthValidator::ByteWidthValidator(int bytes, QObject* parent)
    : QValidator(parent)
    , m_bytes(bytes)
{
}

// Returning Invalid makes the line edit refuse the keystroke. With a limit of 4, two double-byte
// characters fit and one more letter, making 5 bytes, is not taken.
QValidator::State ByteWidthValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    return rt::byteWidth(input) <= m_bytes ? Acceptable : Invalid;
}

void limitBytes(QLineEdit* box, int bytes)
{
    box->setValidator(new ByteWidthValidator(bytes, box));
}

namespace {

class SelectOnFocus : public QObject {
public:
    using QObject::QObject;
    // The selection waits for the event loop because a mouse press handled after the focus event
    // would clear it. With the box as the timer's context, nothing is called if the box is
    // destroyed first. Returning false lets the box handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto* box = static_cast<QLineEdit*>(watched);
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
        return false;
    }
};

} // namespace

void selectOnEntry(QLineEdit* box)
{
    box->installEventFilter(new SelectOnFocus(box));
}

void makePasswordBox(QLineEdit* box)
{
    box->setMaxLength(shell::kPasswordBytes);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    selectOnEntry(box);
}

void makeDateBox(QLineEdit* box)
{
    // Each 0 allows a digit without requiring it. The slashes are fixed, so even an empty box
    // returns text containing them.
    box->setInputMask(QStringLiteral("0000/00/00;_"));
}

// Callers need `ok` to tell a blank box from a wrong date, since both return an invalid date. An
// empty box reads "//", which strips to nothing and gives true; 2024/02/30 leaves digits but does
// not parse and gives false.
QDate dateOfBox(const QLineEdit* box, bool* ok)
{
    QString text = box->text();
    text.remove(QLatin1Char('/'));
    text.remove(QLatin1Char('_'));
    if (text.trimmed().isEmpty()) {
        if (ok)
            *ok = true;
        return QDate();
    }
    const QDate d = QDate::fromString(box->text(), QStringLiteral("yyyy/MM/dd"));
    if (ok)
        *ok = d.isValid();
    return d;
}

void setDateBox(QLineEdit* box, const QDate& date)
{
    box->setText(date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString());
}

QVariant storedDate(const QDate& date)
{
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
}

QDate dateFromStored(const QVariant& value)
{
    // The first ten characters are the date part: 2024-05-01T08:30:00 reads as 2024-05-01. NULL
    // becomes empty text and so an invalid date.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// `owner` is the parent of both the group box and the button group, so the caller deletes neither.
// `order` must not be null.
QGroupBox* personSortRow(QWidget* owner, QButtonGroup** order)
{
    auto* group = new QGroupBox(owner);
    group->setObjectName(QStringLiteral("Optiongroup1"));
    auto* row = new QHBoxLayout(group);
    *order = new QButtonGroup(owner);
    const QStringList options { QStringLiteral("用戶編號"), QStringLiteral("用戶工號"), QStringLiteral("部門編號"),
        QStringLiteral("班別") };
    for (int i = 0; i < options.size(); ++i) {
        auto* option = new QRadioButton(options.at(i), group);
        option->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        (*order)->addButton(option, i + 1);
        row->addWidget(option);
    }
    (*order)->button(1)->setChecked(true);
    return group;
}

} // namespace shell::forms
