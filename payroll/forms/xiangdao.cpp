/*
 * Builds a modal help dialog in code and fills it from two parallel lists. The combo box takes its
 * entries from formulaFunctions(), and the chosen index picks the texts out of functionHelp(), so
 * both lists must keep the same order. A change of the combo goes through showFunction(), which
 * the constructor also calls once for the first entry.
 */
#include "payroll/forms/xiangdao.h"

#include "payroll/formula.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace payroll::forms {

FrmXiangdao::FrmXiangdao(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xiangdao"));
    setWindowTitle(QStringLiteral("函数应用说明"));
    // No close box, no minimise or maximise button: 关闭 is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));

    m_function = new QComboBox(this);
    m_function->setObjectName(QStringLiteral("Combo1"));
    m_function->addItems(formulaFunctions());
    m_function->setEditable(false);

    // Captions sit at the top of their row to stay level with the first line of a wrapped text.
    auto caption = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        return l;
    };
    auto body = [this](const QString& name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setMinimumWidth(520);
        return l;
    };
    m_format = body(QStringLiteral("lblFormat"));
    m_meaning = body(QStringLiteral("lblMeaning"));
    m_example = body(QStringLiteral("lblExample"));
    m_formula = new QLineEdit(this);
    m_formula->setObjectName(QStringLiteral("txtFormula"));
    m_formula->setReadOnly(true);

    auto* grid = new QGridLayout;
    grid->addWidget(caption(QStringLiteral("当前函数：")), 0, 0);
    grid->addWidget(m_function, 0, 1, Qt::AlignLeft);
    grid->addWidget(caption(QStringLiteral("函数格式：")), 1, 0);
    grid->addWidget(m_format, 1, 1);
    grid->addWidget(caption(QStringLiteral("函数功能：")), 2, 0);
    grid->addWidget(m_meaning, 2, 1);
    grid->addWidget(caption(QStringLiteral("应用示例：")), 3, 0);
    grid->addWidget(m_example, 3, 1);
    grid->addWidget(m_formula, 4, 1);
    grid->setColumnStretch(1, 1);

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    // Push buttons in a dialog are auto-default, so Enter would otherwise press 关闭.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_function, &QComboBox::currentIndexChanged, this, &FrmXiangdao::showFunction);
    m_function->setCurrentIndex(0);
    // Filling the empty combo has already selected entry 0, so the call above changes nothing and
    // emits no signal; the first texts need this direct call.
    showFunction(0);
}

void FrmXiangdao::showFunction(int index)
{
    // A combo without a selection reports -1. An index outside the help list leaves the previous
    // texts in place.
    if (index < 0 || index >= functionHelp().size())
        return;
    const FunctionHelp& h = functionHelp().at(index);
    m_format->setText(h.format);
    m_meaning->setText(h.meaning);
    m_example->setText(h.example);
    m_formula->setText(h.formula);
    // setText() puts the cursor at the end, which would scroll a long formula to its tail.
    m_formula->setCursorPosition(0);
}

void FrmXiangdao::keyPressEvent(QKeyEvent* event)
{
    // Esc would close the window behind 关闭's back.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace payroll::forms
