/*
 * Shows a small modal dialog with a date field and hands back the month of the chosen date as six
 * digits. pick runs it until confirm accepts, then reads the month from the date field.
 */
#include "attendance/review/forms/kaoqinyue.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/progfolder.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace attendance::review::forms {

FrmKaoqinyue::FrmKaoqinyue(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKaoqinyue"));
    setWindowTitle(QStringLiteral("請確定考勤月份"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    // No control box: the dialog ends only through its button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* label = new QLabel(QStringLiteral("考勤月份﹕"), this);
    m_date = new QDateEdit(rt::clock().today(), this);
    m_date->setObjectName(QStringLiteral("Olecontrol1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &FrmKaoqinyue::confirm);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_date, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignCenter);
}

QString FrmKaoqinyue::month() const
{
    const QDate d = m_date->date();
    // The zero padding keeps the text at six characters for years of up to four digits, so months
    // compare in date order as plain text.
    return QStringLiteral("%1%2").arg(d.year(), 4, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0'));
}

void FrmKaoqinyue::confirm()
{
    m_month = month();
    accept();
}

QString FrmKaoqinyue::pick(QWidget* parent)
{
    FrmKaoqinyue dialog(parent);
    dialog.exec();
    // The result of exec is not needed because reject does nothing. The field can still be read
    // here, since the dialog is closed but lives until this function returns.
    return dialog.month();
}

} // namespace attendance::review::forms
