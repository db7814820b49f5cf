/*
 * Builds the common frame of a settings dialog from top to bottom. The helpers for options and for
 * the closing part append to one vertical layout, so the order of calls is the order on the
 * screen. A subclass adds its own controls first and calls finish() last, which creates the save
 * button disabled. changed() needs finish() to have run, since m_save is null until then.
 */
#include "devices/forms/readerdialog.h"

#include "platform/runtime/prompter.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace devices {

ReaderDialog::ReaderDialog(const QString& objectName, const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
    m_layout = new QVBoxLayout(this);
}

QButtonGroup* ReaderDialog::addOptions(const QString& title, const QString& name, const QList<Option>& options)
{
    auto* box = new QGroupBox(title, this);
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    auto* group = new QButtonGroup(this);
    for (const Option& o : options) {
        auto* b = new QRadioButton(o.text, box);
        b->setObjectName(o.name);
        // The button's id in the group is the option's own id, so checkedId() gives the choice.
        // Nothing is checked here, and checkedId() stays -1 until a button is selected.
        group->addButton(b, o.id);
        row->addWidget(b);
    }
    m_layout->addWidget(box);
    return group;
}

// The label takes row 0 and the box row 1 of the same column. The grid is not added to the dialog
// here; that is left to the caller.
QSpinBox* ReaderDialog::addNumberBox(
    QGridLayout* grid, int column, const QString& label, const QString& name, int min, int max, const QString& tip)
{
    grid->addWidget(new QLabel(label, this), 0, column);
    auto* box = new QSpinBox(this);
    box->setObjectName(name);
    // A new box holds 0, so a range of 5 to 20 moves its value to 5 at this point.
    box->setRange(min, max);
    box->setToolTip(tip);
    grid->addWidget(box, 1, column);
    return box;
}

void ReaderDialog::finish(const QString& note)
{
    auto* text = new QLabel(note, this);
    text->setObjectName(QStringLiteral("lblNote"));
    text->setWordWrap(true);
    m_layout->addWidget(text);

    auto* buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("設置為當前默認值"), this);
    m_save->setObjectName(QStringLiteral("cmdSave"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    m_layout->addLayout(buttons);
    m_save->setEnabled(false);
    // Only the cancel button is connected here; the click of m_save is left for the subclass to
    // connect.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ReaderDialog::changed()
{
    m_save->setEnabled(true);
}

void ReaderDialog::saved(bool written)
{
    if (!written) {
        // Nothing is lost: the screen stays open with the operator's values.
        rt::alert(QStringLiteral("寫入 MENJIN.INI 失敗﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    }
    accept();
}

} // namespace devices
