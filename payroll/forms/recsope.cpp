/*
 * Asks which rows of a result to export and returns the answer as text. The static ask() runs the
 * dialog modally and then reads the two spin boxes through range(). Escape and close requests are
 * swallowed, so the button ends the dialog and callers get a range, not a cancelled state.
 */
#include "payroll/forms/recsope.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

namespace payroll::forms {

FrmRecsope::FrmRecsope(int rows, QWidget* parent)
    : QDialog(parent)
{
    // A dialog over the report screen, not a screen of its own.
    setObjectName(QStringLiteral("recsope"));
    setModal(true);
    setWindowTitle(QStringLiteral("請確定查詢結果的輸出範圍"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    m_from = new QSpinBox(this);
    m_from->setObjectName(QStringLiteral("spnFrom"));
    m_from->setRange(1, std::numeric_limits<int>::max());
    m_from->setValue(1);
    m_to = new QSpinBox(this);
    m_to->setObjectName(QStringLiteral("spnTo"));
    // Set before the value: QSpinBox starts with 0 to 99 and clamps, so 250 rows would become 99.
    // The open lower end lets an empty result show 0, which range() gives as "1-0".
    m_to->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    m_to->setValue(rows);
    line->addWidget(new QLabel(QStringLiteral("輸出範圍﹕"), this));
    line->addWidget(m_from);
    line->addWidget(new QLabel(QStringLiteral("--"), this));
    line->addWidget(m_to);
    line->addWidget(new QLabel(QStringLiteral("條"), this));
    layout->addLayout(line);
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString FrmRecsope::ask(int rows, QWidget* parent)
{
    FrmRecsope dialog(rows, parent);
    // Whatever exec() returns, the spin boxes keep their values once the dialog is hidden.
    dialog.exec();
    return dialog.range();
}

QString FrmRecsope::range() const
{
    return QString::number(m_from->value()) + QLatin1Char('-') + QString::number(m_to->value());
}

void FrmRecsope::keyPressEvent(QKeyEvent* event)
{
    // 確定 is the only way out.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmRecsope::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

} // namespace payroll::forms
