/*
 * A modal question for a month: ask() runs the dialog until one of its two buttons closes it, the
 * button's handler first leaves the month or an empty text in m_answer, and ask() returns that
 * text.
 */
#include "payroll/forms/gzbdmonth.h"

#include "payroll/payrollsheet.h"
#include "platform/runtime/clock.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace payroll::forms {

FrmKuaijiyue::FrmKuaijiyue(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("kuaijiyue"));
    setWindowTitle(QStringLiteral("请确定工资月份"));
    // No close box, no minimise or maximise button: 确定 and 取消 answer it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));

    m_date = new QDateEdit(rt::clock().today(), this);
    m_date->setObjectName(QStringLiteral("Olecontrol1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Without this, 取消 would become the default button on getting the focus; Enter means 确定 even
    // then.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Only the month of the date counts: 2024/03/01 and 2024/03/31 both give "202403".
        m_answer = monthOf(m_date->date());
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_answer.clear();
        reject();
    });

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("工资月份："), this));
    row->addWidget(m_date);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

QString FrmKuaijiyue::ask(QWidget* parent)
{
    FrmKuaijiyue dialog(parent);
    dialog.exec();
    // The text alone tells the outcome, so the result code of exec() is not needed; it is copied
    // out before the local dialog is destroyed.
    return dialog.answer();
}

void FrmKuaijiyue::keyPressEvent(QKeyEvent* event)
{
    // Esc would close it behind 取消's back.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace payroll::forms
