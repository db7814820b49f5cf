/*
 * An editor for salary items and their formulas that works on a draft and hands it over for
 * storing in confirm(). On the first page a changed cell is written to the draft and its row is
 * then redrawn from it, so the draft has the last word. The second page is refilled from the draft
 * when it is entered, and its lists find their draft rows through m_formulaRows and m_withoutRows.
 * Formula text reaches the draft only through confirmFormula(). While m_filling is set, changes to
 * name cells come from the code and not from the operator.
 */
#include "payroll/forms/gzxmsz.h"

#include "payroll/forms/xiangdao.h"
#include "platform/runtime/prompter.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace payroll::forms {

namespace {

// The order matches the header labels and the five columns set up in buildItemPage().
enum GridColumn { ColName, ColType, ColWidth, ColDecimals, ColRole };

const QString kError = QStringLiteral("错误");
const QString kInfo = QStringLiteral("信息");

// The operator pad's two faces, button by button.
const char* const kFirstFace[13] = { "+", "-", "*", "/", "=", "<>", ">", "<", ">=", "<=", "(", ")", "and" };
// Both faces need thirteen entries, one for each button, and their last entries must differ:
// flipOperators() tells from the last button's text which face is showing.
const char* const kSecondFace[13] = { "1", "2", "3", "0", "4", "5", "6", "00", "7", "8", "9", ".", "or" };

QPushButton* plainButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // No default button: Enter in the formula box must not confirm anything.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

FrmGzxmsz::FrmGzxmsz(QWidget* parent)
    : QDialog(parent)
    , m_draft(std::make_unique<SalaryDraft>())
{
    setObjectName(QStringLiteral("gzxmsz"));
    setWindowTitle(QStringLiteral("工资项目设置"));
    // No close box: 确定 and 取消 are the ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageFrame1"));
    // The order of the pages is fixed: pageChanged(), editName() and confirm() use 0 for the items
    // and 1 for the formulas.
    m_pages->addTab(buildItemPage(), QStringLiteral("工资项目设置"));
    m_pages->addTab(buildFormulaPage(), QStringLiteral("公式设置"));

    m_ok = plainButton(QStringLiteral("确定"), QStringLiteral("cmdOK"), this);
    auto* cancel = plainButton(QStringLiteral("取消"), QStringLiteral("cmdCancel"), this);
    connect(m_ok, &QPushButton::clicked, this, &FrmGzxmsz::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // Width and decimals are put right whenever these buttons get the focus.
    for (QWidget* w : { static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_delete), static_cast<QWidget*>(m_suggest),
             static_cast<QWidget*>(m_ok) })
        w->installEventFilter(this);

    fillGrid();
    // Connected last, because adding the first tab already changes the current page and would run
    // pageChanged() while the dialog is still being built.
    connect(m_pages, &QTabWidget::currentChanged, this, &FrmGzxmsz::pageChanged);
    resize(760, 560);
    m_grid->setFocus();
}

FrmGzxmsz::~FrmGzxmsz() = default;

QWidget* FrmGzxmsz::buildItemPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page1"));
    m_grid = new QTableWidget(0, 5, page);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeaderLabels({ QStringLiteral("工资项目名称"), QStringLiteral("类型"), QStringLiteral("长度"),
        QStringLiteral("小数"), QStringLiteral("增减项") });
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    // Setting text, flags or colour from code sends itemChanged as well, so m_filling separates
    // that from typing. fillRow() then replaces the typed text with the name the draft actually
    // holds.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
        if (m_filling || cell->column() != ColName)
            return;
        m_draft->setName(cell->row(), cell->text());
        fillRow(cell->row());
    });

    m_add = plainButton(QStringLiteral("新增"), QStringLiteral("cmdAdd"), page);
    m_delete = plainButton(QStringLiteral("删除"), QStringLiteral("cmdDelete"), page);
    connect(m_add, &QPushButton::clicked, this, &FrmGzxmsz::addItem);
    connect(m_delete, &QPushButton::clicked, this, &FrmGzxmsz::removeItem);
    m_suggest = new QComboBox(page);
    m_suggest->setObjectName(QStringLiteral("cboSuggest"));
    m_suggest->addItems(suggestedItemNames());
    m_suggest->setCurrentIndex(0);
    connect(m_suggest, &QComboBox::activated, this, &FrmGzxmsz::suggest);

    auto* side = new QVBoxLayout;
    side->addWidget(m_add);
    side->addWidget(m_delete);
    side->addSpacing(16);
    side->addWidget(new QLabel(QStringLiteral("名称参考："), page));
    side->addWidget(m_suggest);
    side->addStretch();
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("工资项目"), page), 0, 0);
    grid->addWidget(m_grid, 1, 0);
    grid->addLayout(side, 1, 1);
    return page;
}

QWidget* FrmGzxmsz::buildFormulaPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page2"));

    m_formulas = new QListWidget(page);
    m_formulas->setObjectName(QStringLiteral("lstFormula"));
    m_formulas->installEventFilter(this);
    connect(m_formulas, &QListWidget::currentRowChanged, this, &FrmGzxmsz::selectFormula);
    auto* addFormula = plainButton(QStringLiteral("增加"), QStringLiteral("cmdAddFormula"), page);
    auto* removeFormula = plainButton(QStringLiteral("删除"), QStringLiteral("cmdRemoveFormula"), page);
    connect(addFormula, &QPushButton::clicked, this, &FrmGzxmsz::showAddList);
    connect(removeFormula, &QPushButton::clicked, this, &FrmGzxmsz::removeFormula);
    m_withoutFormula = new QComboBox(page);
    m_withoutFormula->setObjectName(QStringLiteral("cboNoFormula"));
    m_withoutFormula->setVisible(false);
    m_withoutFormula->installEventFilter(this);
    connect(m_withoutFormula, &QComboBox::activated, this, &FrmGzxmsz::addFormulaRow);

    m_edit = new QLineEdit(page);
    m_edit->setObjectName(QStringLiteral("edtFormula"));
    m_edit->setMaxLength(kMaxFormulaLength);
    auto* warn = new QLabel(QStringLiteral("禁止在公式录入时使用回车键！"), page);
    warn->setStyleSheet(QStringLiteral("color: red"));
    auto* confirmFormula = plainButton(QStringLiteral("公式确认"), QStringLiteral("cmdConfirm"), page);
    auto* help = plainButton(QStringLiteral("函数应用说明..."), QStringLiteral("cmdHelp"), page);
    connect(confirmFormula, &QPushButton::clicked, this, &FrmGzxmsz::confirmFormula);
    connect(help, &QPushButton::clicked, this, [this] {
        FrmXiangdao help(this);
        help.exec();
    });

    auto* pad = new QGroupBox(QStringLiteral("运算符"), page);
    auto* padGrid = new QGridLayout(pad);
    for (int i = 0; i < 13; ++i) {
        auto* b = plainButton(QString::fromLatin1(kFirstFace[i]), QStringLiteral("cmdOp%1").arg(i + 1), pad);
        b->setFocusPolicy(Qt::NoFocus);
        // The text is read at the click, so the same connection serves both faces of the pad.
        connect(b, &QPushButton::clicked, this, [this, b] { inserttext(b->text()); });
        m_operators << b;
        // Seven to a row: buttons 0 to 6 fill the first row, and button 12 lands at 12 / 7 = 1, 12
        // % 7 = 5, which leaves column 6 of the second row for Tab.
        padGrid->addWidget(b, i / 7, i % 7);
    }
    auto* tab = plainButton(QStringLiteral("Tab"), QStringLiteral("cmdTab"), pad);
    tab->setFocusPolicy(Qt::NoFocus);
    connect(tab, &QPushButton::clicked, this, &FrmGzxmsz::flipOperators);
    padGrid->addWidget(tab, 1, 6);

    auto insertOnClick = [this](QListWidget* list) {
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { inserttext(it->text()); });
    };
    m_items = new QListWidget(page);
    m_items->setObjectName(QStringLiteral("lstItems"));
    insertOnClick(m_items);
    m_kaoqin = new QListWidget(page);
    m_kaoqin->setObjectName(QStringLiteral("lstKaoqin"));
    // Only the leading 29 fixed names are offered here; at() requires that there are at least that
    // many.
    for (int i = 0; i < 29; ++i)
        m_kaoqin->addItem(FormulaNames::fixedEntries().at(i).name);
    insertOnClick(m_kaoqin);

    auto* personnelBox = new QGroupBox(QStringLiteral("人事项目"), page);
    auto* personnelLayout = new QVBoxLayout(personnelBox);
    m_personnelChoice = new QButtonGroup(this);
    const QStringList choices { QStringLiteral("部门名称"), QStringLiteral("人员类别"), QStringLiteral("职务"),
        QStringLiteral("学历"), QStringLiteral("其它") };
    auto* radios = new QHBoxLayout;
    // The ids follow the order of choices, and fillPersonnel() passes the caption itself to
    // personnelEntries(), so changing a caption also changes what is looked up.
    for (int i = 0; i < choices.size(); ++i) {
        auto* r = new QRadioButton(choices[i], personnelBox);
        r->setObjectName(QStringLiteral("optPersonnel%1").arg(i + 1));
        m_personnelChoice->addButton(r, i);
        radios->addWidget(r);
    }
    m_personnelChoice->button(0)->setChecked(true);
    connect(m_personnelChoice, &QButtonGroup::idClicked, this, &FrmGzxmsz::fillPersonnel);
    m_personnel = new QListWidget(personnelBox);
    m_personnel->setObjectName(QStringLiteral("lstPersonnel"));
    insertOnClick(m_personnel);
    personnelLayout->addLayout(radios);
    personnelLayout->addWidget(m_personnel);

    m_functions = new QComboBox(page);
    m_functions->setObjectName(QStringLiteral("cboFunction"));
    m_functions->addItems(formulaFunctions());
    m_functions->setCurrentIndex(0);
    connect(m_functions, &QComboBox::activated, this, [this](int index) {
        // Puts in an empty argument list to be filled by hand: between gives "between(,,)", mod
        // gives "mod(,)", and a function not named here gets plain "()".
        const QString name = formulaFunctions().value(index);
        const QString args
            = (name == QLatin1String("iif") || name == QLatin1String("between") || name == QLatin1String("inlist"))
            ? QStringLiteral("(,,)")
            : name == QLatin1String("mod") ? QStringLiteral("(,)")
                                           : QStringLiteral("()");
        inserttext(name + args);
    });

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("工资项目"), page));
    left->addWidget(m_formulas);
    auto* leftButtons = new QHBoxLayout;
    leftButtons->addWidget(addFormula);
    leftButtons->addWidget(removeFormula);
    left->addLayout(leftButtons);
    left->addWidget(m_withoutFormula);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("工资项目："), page), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("考勤项目："), page), 0, 1);
    lists->addWidget(m_items, 1, 0);
    lists->addWidget(m_kaoqin, 1, 1);
    lists->addWidget(personnelBox, 1, 2);
    auto* functions = new QHBoxLayout;
    functions->addWidget(new QLabel(QStringLiteral("函数参照："), page));
    functions->addWidget(m_functions);
    functions->addStretch();
    auto* reference = new QGroupBox(QStringLiteral("公式输入参照"), page);
    auto* referenceLayout = new QVBoxLayout(reference);
    referenceLayout->addLayout(lists);
    referenceLayout->addLayout(functions);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("公式定义"), page));
    right->addWidget(m_edit);
    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(warn);
    editButtons->addStretch();
    editButtons->addWidget(confirmFormula);
    editButtons->addWidget(help);
    right->addLayout(editButtons);
    right->addWidget(pad);
    right->addWidget(reference);

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 3);
    return page;
}

int FrmGzxmsz::currentRow() const
{
    return m_grid->currentRow();
}

void FrmGzxmsz::fillGrid()
{
    m_filling = true;
    // Rows are added or cut at the end, and fillRow() then gives each position the item now
    // belonging to it, so the cell widgets need not move when an item is removed.
    m_grid->setRowCount(m_draft->count());
    for (int r = 0; r < m_draft->count(); ++r)
        fillRow(r);
    m_filling = false;
}

void FrmGzxmsz::fillRow(int row)
{
    // May run inside fillGrid(), so the earlier state is put back at the end instead of plain
    // false; otherwise the rest of that loop would count as typing.
    const bool wasFilling = m_filling;
    m_filling = true;
    const SalaryItem& item = m_draft->item(row);
    const bool total = isTotal(item.name);

    auto* name = m_grid->item(row, ColName);
    if (!name) {
        name = new QTableWidgetItem;
        m_grid->setItem(row, ColName, name);
    }
    name->setText(item.name);
    // A total's name is shown as disabled but its row can still be current (删除 tells why it stays).
    name->setFlags(total ? (Qt::ItemIsSelectable | Qt::ItemIsEnabled)
                         : (Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable));
    name->setForeground(total ? m_grid->palette().brush(QPalette::Disabled, QPalette::Text)
                              : m_grid->palette().brush(QPalette::Active, QPalette::Text));

    // Created on the first visit and reused later, so the cell's signal is connected once. The
    // handler stores the choice and redraws the whole row, because the type also decides whether
    // the decimals can be edited.
    auto* type = qobject_cast<QComboBox*>(m_grid->cellWidget(row, ColType));
    if (!type) {
        type = new QComboBox;
        type->addItems({ kNumberType, kTextType });
        m_grid->setCellWidget(row, ColType, type);
        connect(type, &QComboBox::activated, this, [this, type](int) {
            const int r = type->property("row").toInt();
            m_draft->setType(r, type->currentText());
            fillRow(r);
        });
    }
    // The cell widgets stay with their row position; each knows it.
    type->setProperty("row", row);
    // An item without a type shows an empty box, not the first entry, so the operator sees that a
    // choice is missing.
    type->setCurrentIndex(item.type.isEmpty() ? -1 : type->findText(item.type));
    type->setEnabled(!total);

    auto spin = [&](int column, int min, int max, int value, auto apply) {
        auto* s = qobject_cast<QSpinBox*>(m_grid->cellWidget(row, column));
        if (!s) {
            s = new QSpinBox;
            s->setRange(min, max);
            m_grid->setCellWidget(row, column, s);
            // editingFinished comes on Enter or when the box loses the focus, and not from
            // setValue(), so the redraw does not write back into the draft. apply is captured by
            // copy because the connection outlives this call.
            connect(s, &QSpinBox::editingFinished, this, [this, s, apply] {
                const int r = s->property("row").toInt();
                apply(r, s->value());
                fillRow(r);
            });
        }
        s->setProperty("row", row);
        s->setValue(value);
        return s;
    };
    // The box itself limits the width to 1 to 12 and the decimals to 0 to 6; how the two fit
    // together is left to the draft. Unlike type and role, both stay open for totals.
    spin(ColWidth, 1, 12, item.width, [this](int r, int v) { m_draft->setWidth(r, v); });
    QSpinBox* decimals = spin(ColDecimals, 0, 6, item.decimals, [this](int r, int v) { m_draft->setDecimals(r, v); });
    decimals->setReadOnly(item.isText());

    auto* role = qobject_cast<QComboBox*>(m_grid->cellWidget(row, ColRole));
    if (!role) {
        role = new QComboBox;
        m_grid->setCellWidget(row, ColRole, role);
        connect(role, &QComboBox::activated, this, [this, role](int) {
            const int r = role->property("row").toInt();
            m_draft->setRole(r, role->currentText());
            fillRow(r);
        });
    }
    role->setProperty("row", row);
    // The roles on offer are asked from the draft anew at each redraw. Clearing and refilling the
    // box sends no activated signal, so the draft is not written to.
    role->clear();
    role->addItems(m_draft->roleChoices(row));
    role->setCurrentIndex(item.role.isEmpty() ? -1 : role->findText(item.role));
    role->setEnabled(!total);
    m_filling = wasFilling;
}

void FrmGzxmsz::editName(int row)
{
    // Coming from the formula page, this runs pageChanged(0), which refills the grid and moves to
    // row 0. The wanted cell must therefore be set afterwards.
    m_pages->setCurrentIndex(0);
    m_grid->setFocus();
    m_grid->setCurrentCell(row, ColName);
    if (QTableWidgetItem* cell = m_grid->item(row, ColName); cell && (cell->flags() & Qt::ItemIsEditable))
        m_grid->editItem(cell);
}

void FrmGzxmsz::badName(int row)
{
    rt::alert(QStringLiteral("非法的工资项目名称！"), rt::MB_OK + rt::MB_ICONEXCLAMATION, kError);
    fillGrid();
    editName(row);
}

void FrmGzxmsz::addItem()
{
    // A negative result means no row was added; bad then holds the row whose name has to be put
    // right first.
    int bad = -1;
    const int row = m_draft->addItem(&bad);
    if (row < 0) {
        badName(bad);
        return;
    }
    fillGrid();
    editName(row);
}

void FrmGzxmsz::removeItem()
{
    const int row = currentRow();
    if (row < 0 || row >= m_draft->count())
        return;
    if (isTotal(m_draft->item(row).name)) {
        rt::alert(QStringLiteral("系统固定项目不能删除！"), rt::MB_OK + rt::MB_ICONINFORMATION, kInfo);
        return;
    }
    m_draft->removeItem(row);
    fillGrid();
    // The row above becomes current: removing row 3 moves to row 2, and removing row 0 stays at 0.
    m_grid->setCurrentCell(std::max(0, row - 1), ColName);
}

void FrmGzxmsz::suggest(int index)
{
    const int row = currentRow();
    if (row < 0 || row >= m_draft->count() || isTotal(m_draft->item(row).name))
        return;
    m_draft->setName(row, suggestedItemNames().value(index));
    fillRow(row);
}

void FrmGzxmsz::pageChanged(int index)
{
    if (index == 1) {
        // On a bad name badName() has already switched back to the first page, which runs this
        // method again with index 0; nothing is left to do here.
        if (!prepareFormulaPage())
            return;
    } else {
        fillGrid();
        m_grid->setCurrentCell(0, ColName);
        m_grid->setFocus();
    }
}

bool FrmGzxmsz::prepareFormulaPage()
{
    m_draft->correctAll();
    const int bad = m_draft->prepareFormulaPage();
    if (bad >= 0) {
        badName(bad);
        return false;
    }
    fillGrid();
    fillPersonnel();
    fillFormulaLists();
    if (!m_formulaRows.isEmpty()) {
        // fillFormulaLists() left no row selected, so this is a real change and selectFormula()
        // loads the first formula into the box.
        m_formulas->setCurrentRow(0);
        m_formulas->setFocus();
    }
    return true;
}

void FrmGzxmsz::fillFormulaLists()
{
    // While the list is cleared and filled, its rows and m_formulaRows do not match, so
    // selectFormula() must not be called. That is why the formula box is cleared by hand below.
    m_formulas->blockSignals(true);
    m_formulas->clear();
    // Entry i of the list stands for draft row m_formulaRows[i]. If the formulas belong to rows 2
    // and 5, list entry 1 means row 5; a change to one must be made to the other too.
    m_formulaRows = m_draft->formulaRows();
    for (int r : m_formulaRows)
        m_formulas->addItem(m_draft->item(r).name);
    m_formulas->setCurrentRow(-1);
    m_formulas->blockSignals(false);
    m_edit->clear();

    m_withoutFormula->clear();
    m_withoutRows = m_draft->rowsWithoutFormula();
    for (int r : m_withoutRows)
        m_withoutFormula->addItem(m_draft->item(r).name);

    m_items->clear();
    for (int r = 0; r < m_draft->count(); ++r) {
        if (m_draft->isComplete(r) && !isTotal(m_draft->item(r).name))
            m_items->addItem(m_draft->item(r).name);
    }
}

void FrmGzxmsz::fillPersonnel()
{
    m_personnel->clear();
    const int choice = m_personnelChoice->checkedId();
    if (QAbstractButton* b = m_personnelChoice->button(choice))
        m_personnel->addItems(personnelEntries(b->text()));
}

int FrmGzxmsz::formulaListRow() const
{
    const int i = m_formulas->currentRow();
    return i >= 0 && i < m_formulaRows.size() ? m_formulaRows.at(i) : -1;
}

void FrmGzxmsz::selectFormula(int listRow)
{
    // What was typed and not confirmed is dropped.
    if (listRow < 0 || listRow >= m_formulaRows.size()) {
        m_edit->clear();
        return;
    }
    m_edit->setText(m_draft->item(m_formulaRows.at(listRow)).formula);
}

void FrmGzxmsz::showAddList()
{
    m_withoutFormula->setVisible(true);
    m_withoutFormula->setFocus();
    m_withoutFormula->showPopup();
}

void FrmGzxmsz::addFormulaRow(int index)
{
    if (index < 0 || index >= m_withoutRows.size())
        return;
    // The same index is taken from the row list and the box, which keeps them parallel. The draft
    // is only read here: the item has no formula until confirmFormula() keeps one.
    const int row = m_withoutRows.takeAt(index);
    m_withoutFormula->removeItem(index);
    m_withoutFormula->setVisible(false);
    // Appended before the list entry is selected, because the selection calls selectFormula(),
    // which looks the row up here.
    m_formulaRows << row;
    m_formulas->addItem(m_draft->item(row).name);
    m_formulas->setCurrentRow(int(m_formulaRows.size()) - 1);
    m_edit->clear();
    m_edit->setFocus();
}

void FrmGzxmsz::removeFormula()
{
    const int row = formulaListRow();
    if (row < 0 || !m_draft->removeFormula(row))
        return;
    const int listRow = m_formulas->currentRow();
    m_formulaRows.removeAt(listRow);
    // Taking out the current item would announce a new current row halfway through the change.
    m_formulas->blockSignals(true);
    // takeItem() hands the entry over to the caller, which must delete it.
    delete m_formulas->takeItem(listRow);
    m_formulas->blockSignals(false);
    m_withoutRows << row;
    m_withoutFormula->addItem(m_draft->item(row).name);
    m_formulas->setCurrentRow(int(m_formulaRows.size()) - 1);
    // Called directly as well, because setCurrentRow() sends nothing when that row is already
    // current. With no formulas left the row is -1 and the box is cleared.
    selectFormula(m_formulas->currentRow());
}

void FrmGzxmsz::confirmFormula()
{
    const int row = formulaListRow();
    if (row < 0)
        return;
    // A refused formula stays in the box so that it can be corrected, while an accepted one is
    // replaced by the text the draft kept.
    const FormulaCheck check = m_draft->keepFormula(row, m_edit->text());
    if (check.outcome == CheckOutcome::Invalid)
        rt::alert(QStringLiteral("非法的公式定义！"), rt::MB_OK + rt::MB_ICONSTOP, kError);
    else if (check.outcome == CheckOutcome::WrongType)
        rt::alert(QStringLiteral("非法的公式定义，数据类型不一致！"), rt::MB_OK + rt::MB_ICONSTOP, kError);
    else
        m_edit->setText(m_draft->item(row).formula);
}

void FrmGzxmsz::flipOperators()
{
    const bool toSecond = m_operators.last()->text() == QLatin1String("and");
    for (int i = 0; i < m_operators.size(); ++i)
        m_operators[i]->setText(QString::fromLatin1(toSecond ? kSecondFace[i] : kFirstFace[i]));
}

void FrmGzxmsz::inserttext(const QString& text)
{
    // insert() replaces a selection and otherwise goes in at the cursor; the box's maximum length
    // applies here too.
    m_edit->insert(text);
    m_edit->setFocus();
}

void FrmGzxmsz::confirm()
{
    const ConfirmResult r = m_draft->confirm();
    // Done for every outcome, so the grid shows the draft as the check left it before a cell is
    // picked out.
    fillGrid();
    switch (r.outcome) {
    case ConfirmResult::Stored:
        // FrmGzbd::salaryItems() recomputes the sheet only when the accepted dialog reports a
        // change.
        m_changed = r.changed;
        accept();
        return;
    case ConfirmResult::BadName:
        badName(r.row);
        return;
    case ConfirmResult::Incomplete:
        rt::alert(r.message, rt::MB_OK + rt::MB_ICONEXCLAMATION, kError);
        m_pages->setCurrentIndex(0);
        // Goes to the missing part: the type if it is empty, otherwise the role.
        m_grid->setCurrentCell(r.row, m_draft->item(r.row).type.isEmpty() ? ColType : ColRole);
        return;
    case ConfirmResult::BadFormula:
        rt::alert(r.message, rt::MB_OK + rt::MB_ICONSTOP, kError);
        // The page is switched first: entering it rebuilds m_formulaRows, and only then does
        // indexOf() find the right list entry. A row without an entry gives -1, which selects
        // nothing.
        m_pages->setCurrentIndex(1);
        m_formulas->setCurrentRow(int(m_formulaRows.indexOf(r.row)));
        return;
    case ConfirmResult::DuplicateName:
    case ConfirmResult::EmptyName:
        rt::alert(r.message, rt::MB_OK + rt::MB_ICONEXCLAMATION, kInfo);
        editName(std::max(0, r.row));
        return;
    default:
        rt::alert(r.message, rt::MB_OK + rt::MB_ICONEXCLAMATION, kError);
        return;
    }
}

void FrmGzxmsz::keyPressEvent(QKeyEvent* event)
{
    // Esc would leave behind 确定 and 取消; Enter must not press a button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FrmGzxmsz::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_add || watched == m_delete || watched == m_suggest || watched == m_ok) {
            m_draft->correctAll();
            // Refreshes the cells without changing the number of rows, so the current cell stays;
            // both limits keep the index valid in the draft and in the grid.
            for (int r = 0; r < m_draft->count() && r < m_grid->rowCount(); ++r)
                fillRow(r);
        } else if (watched == m_formulas) {
            m_withoutFormula->setVisible(false);
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_withoutFormula
        && !m_withoutFormula->view()->isVisible()) {
        // Opening the box's popup takes the focus away from it too, hence the test that the popup
        // is not visible; hiding the box then would close the choice just opened.
        m_withoutFormula->setVisible(false);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace payroll::forms
