/*
 * Edits the roster template in place and gives it to the persons picked. The constructor builds
 * and connects the controls; Init() then fills the picker and the grid, so it has to run before
 * exec(). An edit is passed on at once through setTemplateShift() or setTemplateHolidayWork(),
 * addressed by the day's record number, so there is no save step and the cancel button only closes
 * the dialog. apply() turns the picked items back into person numbers and hands them to
 * applyTemplate(). While m_filling is set, changes made by loadTemplate() itself are not taken for
 * edits.
 */
#include "attendance/rules/forms/unityplan.h"

#include "attendance/rules/roster.h"
#include "attendance/rules/rostertemplate.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjpicker.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace attendance::rules::forms {

namespace {

// Goes behind the days with an even record number; the others are white.
const QColor kOddDay(255, 255, 226);

QTableWidgetItem* readOnly(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

FrmGetcard::FrmGetcard(const QStringList& persons, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_persons(persons)
{
    setObjectName(QStringLiteral("frmGetcard"));
    setWindowTitle(QStringLiteral("統一排班"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    QFont f = font();
    f.setFamily(QStringLiteral("Noto Sans CJK TC"));
    setFont(f);

    auto* picker = new tormic::MjPickerWidget(QStringLiteral("可選人員名單﹕"), QStringLiteral("選定人員名單﹕"), this);
    m_source = picker->lstSource;
    m_selected = picker->lstSelected;
    auto* heading = new QHBoxLayout;
    // One heading for each of the two lists, both with the same text.
    for (const char* name : { "Label5", "Label6" }) {
        auto* label = new QLabel(QStringLiteral("編號   姓名     部門"), this);
        label->setObjectName(QLatin1String(name));
        heading->addWidget(label);
    }

    auto* label1 = new QLabel(QStringLiteral("排班模板﹕"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeaderLabels(
        { QStringLiteral("日期"), QStringLiteral("星期"), QStringLiteral("班別"), QStringLiteral("節假上班") });
    // This stops typing only: the check box of column 3 and the combo boxes of column 2 need no
    // item editor and still respond.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();

    m_ok = new QPushButton(QStringLiteral("確定(&A)"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    auto* exit = new QPushButton(QStringLiteral("取消(&C)"), this);
    exit->setObjectName(QStringLiteral("cmdExit"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(picker, 1);
    layout->addWidget(label1);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(640, 560);

    m_picker = picker->bind(m_ok, QStringLiteral("可選人員名單為空﹗"), tormic::TwoListPicker::Sorted);
    connect(m_ok, &QPushButton::clicked, this, &FrmGetcard::apply);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // itemChanged fires for any change of an item, its background included, so the handler lets
    // through only column 3 and only outside a fill.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->column() != 3)
            return;
        if (!setTemplateHolidayWork(item->data(Qt::UserRole).toLongLong(), item->checkState() == Qt::Checked))
            rt::alert(QStringLiteral("無法保存排班模板﹗"), rt::MB_ICONSTOP, QStringLiteral("信息窗口"));
    });
}

void FrmGetcard::Init()
{
    for (const QString& item : m_persons)
        m_picker->addSource(item);
    loadTemplate();
    m_picker->disable();
}

void FrmGetcard::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // While the dialog is the active window the status bar names it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Without a main window there is no status bar to write to. The message has no timeout and
        // stays until it is replaced or cleared.
        if (QMainWindow* main = tormic::oApp().mainWindow())
            main->statusBar()->showMessage(windowTitle());
    }
}

void FrmGetcard::loadTemplate()
{
    // Setting the background of an item already in the grid emits itemChanged, so the flag stays
    // up until the last row is done.
    m_filling = true;
    m_grid->setRowCount(0);
    const QStringList codes = shiftCodes();
    int row = 0;
    for (const TemplateDay& day : templateDays()) {
        // A copy for the combo's handler, which outlives `day`.
        const qint64 recno = day.recno;
        m_grid->insertRow(row);
        m_grid->setItem(row, 0, readOnly(day.date.toString(QStringLiteral("yyyy/MM/dd"))));
        m_grid->setItem(row, 1, readOnly(day.weekday));
        // An empty item under the combo box, because the background loop below needs an item in
        // every column.
        m_grid->setItem(row, 2, readOnly(QString()));
        auto* check = new QTableWidgetItem(QStringLiteral("照常上班"));
        check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        check->setCheckState(day.holidayWork ? Qt::Checked : Qt::Unchecked);
        check->setData(Qt::UserRole, recno);
        m_grid->setItem(row, 3, check);
        // The colour follows the record number, not the row: record 8 is tinted, record 7 is
        // white.
        const QColor back = recno % 2 == 0 ? kOddDay : QColor(Qt::white);
        for (int c = 0; c < 4; ++c)
            m_grid->item(row, c)->setBackground(back);

        auto* combo = new QComboBox(m_grid);
        combo->setObjectName(QStringLiteral("Combo1"));
        combo->addItems(codes);
        // A code missing from shiftCodes() is put on top, since a combo box that is not editable
        // ignores a text it does not hold. With codes A and B and a day on C the list reads C, A,
        // B; without the insertion the day would show A.
        const QString code = shiftCode(day.shift);
        if (!codes.contains(code))
            combo->insertItem(0, code);
        combo->setCurrentText(code);
        // Connected after the current text is set, so that filling the grid saves nothing;
        // m_filling does not cover the combo boxes.
        connect(combo, &QComboBox::currentTextChanged, this, [recno](const QString& text) {
            if (!setTemplateShift(recno, text))
                rt::alert(QStringLiteral("無法保存排班模板﹗"), rt::MB_ICONSTOP, QStringLiteral("信息窗口"));
        });
        m_grid->setCellWidget(row, 2, combo);
        ++row;
    }
    m_filling = false;
}

void FrmGetcard::apply()
{
    rt::prompter().beep();
    if (rt::prompter().messageBox(QStringLiteral("確實要用模板為選定人員排班嗎﹖"), rt::MB_YESNO + rt::MB_ICONQUESTION,
            QStringLiteral("Orbent Access Control System"))
        != rt::ID_YES)
        return;
    // The items are texts the roster screen made with personItem(). Their order is kept, so an
    // index into `persons` also finds the item in m_selected.
    QStringList persons;
    for (int i = 0; i < m_selected->count(); ++i)
        persons << personOfItem(m_selected->item(i)->text());
    QString error;
    const bool ok = applyTemplate(
        persons,
        [this](int i) {
            // Moves the highlight along with the work: at index 2 item 1 is released and item 2
            // marked. Index 0 has no item before it.
            if (i > 0)
                m_selected->item(i - 1)->setSelected(false);
            m_selected->item(i)->setSelected(true);
        },
        &error);
    // The last person reached is still highlighted, after a success as after a failure.
    m_selected->clearSelection();
    if (!ok) {
        rt::alert(
            QStringLiteral("排班失敗﹐班別預排沒有改變﹕%1").arg(error), rt::MB_ICONSTOP, QStringLiteral("信息窗口"));
        return;
    }
    rt::prompter().waitWindow(QStringLiteral("複製完成﹗"), 2);
}

} // namespace attendance::rules::forms
