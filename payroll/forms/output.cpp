#include "payroll/forms/output.h"

#include "platform/tormic/mjpicker.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace payroll::forms {

FrmOutput::FrmOutput(const QStringList& columns, QWidget* parent)
    : QDialog(parent)
{
    // Not a screen of its own: the screen that asks stays the active one.
    setObjectName(QStringLiteral("output"));
    setModal(true);
    // No title, no close box, no moving: the two buttons are the way out.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    m_picker = new tormic::MjPickerWidget(QStringLiteral("可用项目："), QStringLiteral("输出项目："), frame);
    layout->addWidget(m_picker);
    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("确定"), frame);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_exit = new QPushButton(QStringLiteral("取消"), frame);
    m_exit->setObjectName(QStringLiteral("cmdExit"));
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(460, 340);

    m_picker->bind(m_ok, QStringLiteral("没有可以输出的项目！"), tormic::TwoListPicker::InsertionOrder);
    for (const QString& c : columns)
        m_picker->picker()->addSource(c.trimmed());
    // The buttons' states from the start; with nothing offered the picker warns
    // when the dialog becomes active.
    if (!columns.isEmpty())
        m_picker->picker()->disable();
    // The lists keep the ordinary pointer: the picker shows its can-drop and
    // no-drop cursors only while an item is dragged.
    connect(m_ok, &QPushButton::clicked, this, &FrmOutput::confirm);
    connect(m_exit, &QPushButton::clicked, this, [this] {
        lcrevalue.clear();
        reject();
    });
}

QString FrmOutput::choose(const QStringList& columns, QWidget* parent)
{
    FrmOutput dialog(columns, parent);
    dialog.exec();
    return dialog.lcrevalue;
}

void FrmOutput::confirm()
{
    QStringList names;
    for (int i = 0; i < m_picker->lstSelected->count(); ++i)
        names << m_picker->lstSelected->item(i)->text().trimmed();
    if (names.isEmpty())
        return;
    lcrevalue = names.join(QStringLiteral(", "));
    accept();
}

void FrmOutput::keyPressEvent(QKeyEvent* event)
{
    // Esc does not leave: only 确定 and 取消 do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmOutput::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

} // namespace payroll::forms
