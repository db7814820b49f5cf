/*
 * Shows the department tree in an editable view and edits it in memory until the user saves.
 * m_tree holds the data; the tree view and the combo box are rebuilt from it after changes and
 * refer to nodes by key or by position in m_tree.nodes(). Init() must succeed before the dialog is
 * shown, because it claims the table and loads the tree. The claim in m_use is then held until the
 * dialog closes, so the rows read at the start can be replaced as a whole by save().
 */
#include "shell/forms/department.h"

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "shell/forms/peoplewidgets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shell::forms {

namespace {

// Item data role for the node key; the items carry no other link back to m_tree.
constexpr int kKeyRole = Qt::UserRole;

// Runs a callback when the watched widget gains focus. It is made a child of that widget, so Qt
// deletes both together.
class FocusWatcher : public QObject {
public:
    FocusWatcher(QObject* parent, std::function<void()> onFocus)
        : QObject(parent)
        , m_onFocus(std::move(onFocus))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_onFocus();
        // False lets the widget handle the focus event itself after the callback has run.
        return false;
    }

private:
    std::function<void()> m_onFocus;
};

} // namespace

FrmDepartment::FrmDepartment(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDepartment"));
    setWindowTitle(QStringLiteral("部門設置"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    useTraditionalFont(this);

    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("treDepartment"));
    m_view->setHeaderHidden(true);
    m_view->setEditTriggers(
        QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("cboDepartment"));
    m_combo->setEditable(false);
    auto* addParent = new QPushButton(QStringLiteral("增加父目錄"), this);
    addParent->setObjectName(QStringLiteral("cmdAddParent"));
    m_addChild = new QPushButton(QStringLiteral("增加子目錄"), this);
    m_addChild->setObjectName(QStringLiteral("cmdAddChild"));
    m_delete = new QPushButton(QStringLiteral("刪除目錄"), this);
    m_delete->setObjectName(QStringLiteral("cmdDelete"));
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    // Nothing is selected yet, and both actions need a selected node; checkbuttons() enables them
    // later.
    m_addChild->setEnabled(false);
    m_delete->setEnabled(false);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("部門選擇:"), this));
    side->addWidget(m_combo);
    side->addSpacing(12);
    for (QPushButton* b : { addParent, m_addChild, m_delete, save, close })
        side->addWidget(b);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(side);
    resize(520, 380);

    connect(addParent, &QPushButton::clicked, this, &FrmDepartment::addParent);
    connect(m_addChild, &QPushButton::clicked, this, &FrmDepartment::addChild);
    connect(m_delete, &QPushButton::clicked, this, &FrmDepartment::removeNode);
    connect(save, &QPushButton::clicked, this, &FrmDepartment::save);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Closing gives the table back at once.
    connect(this, &QDialog::finished, this, [this] { m_use.reset(); });
    connect(m_view, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { itemRenamed(item); });
    // refreshcombo() empties the list and so loses its current entry, which is why the index is
    // set after it and not before. Moving through the tree by keyboard does not come here; it only
    // updates the buttons through itemSelectionChanged.
    connect(m_view, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        refreshcombo();
        m_combo->setCurrentIndex(m_tree.indexOf(item->data(0, kKeyRole).toString()));
        checkbuttons();
    });
    connect(m_view, &QTreeWidget::itemSelectionChanged, this, &FrmDepartment::checkbuttons);
    // The index is read before the rebuild and put back after it, so focusing the combo box
    // refreshes its texts without changing the choice.
    m_combo->installEventFilter(new FocusWatcher(m_combo, [this] {
        const int i = m_combo->currentIndex();
        refreshcombo();
        m_combo->setCurrentIndex(i);
        checkbuttons();
    }));
    // activated comes only from a choice by the user, so the setCurrentIndex() calls elsewhere do
    // not move the tree selection. The index can address nodes() directly because refreshcombo()
    // adds entries in that order.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_tree.nodes().size())
            selectKey(m_tree.nodes().at(index).key);
        checkbuttons();
    });
}

FrmDepartment::~FrmDepartment() = default;

void FrmDepartment::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // The base class may refuse the close; the table is given up only when the event stays
    // accepted. If the finished handler has already reset m_use, this second reset does nothing.
    if (event->isAccepted())
        m_use.reset();
}

bool FrmDepartment::Init()
{
    // The claim comes before the read, so the tree is loaded while the table is already held.
    m_use = std::make_unique<rt::TableUse>(QStringLiteral("department"), true);
    if (!m_use->ok()) {
        m_use.reset();
        rt::alert(
            QStringLiteral("部門資料正被其他畫面使用﹐不能打開。"), rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
        return false;
    }
    m_tree.load(readDepartments());
    fillTree();
    checkbuttons();
    return true;
}

// Rebuilds the view from m_tree. Old item pointers are dead afterwards and the selection is gone,
// so callers keep the key and look the item up again.
void FrmDepartment::fillTree()
{
    // Setting text, data and flags on an item already in the view emits itemChanged. Without this
    // flag itemRenamed() would run before the item has its key.
    m_filling = true;
    m_view->clear();
    for (const DepartmentTree::Node& n : m_tree.nodes()) {
        // A parent must come before its children in nodes(). With A at the top and B under A, A's
        // item exists when B looks for it; in the reverse order itemOf() would give null and B
        // would land at top level.
        QTreeWidgetItem* parent = n.parent.isEmpty() ? nullptr : itemOf(n.parent);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_view);
        item->setText(0, n.text);
        item->setData(0, kKeyRole, n.key);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_view->expandAll();
    m_filling = false;
    refreshcombo();
}

QTreeWidgetItem* FrmDepartment::itemOf(const QString& key) const
{
    QTreeWidgetItemIterator it(m_view);
    while (*it) {
        if ((*it)->data(0, kKeyRole).toString() == key)
            return *it;
        ++it;
    }
    return nullptr;
}

// An empty string means that no node is selected; callers test for it.
QString FrmDepartment::selectedKey() const
{
    const QList<QTreeWidgetItem*> sel = m_view->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->data(0, kKeyRole).toString();
}

void FrmDepartment::checkbuttons()
{
    const bool selected = !selectedKey().isEmpty();
    m_addChild->setEnabled(selected);
    m_delete->setEnabled(selected);
}

void FrmDepartment::refreshcombo()
{
    m_combo->clear();
    for (const DepartmentTree::Node& n : m_tree.nodes())
        m_combo->addItem(n.text, n.key);
}

// A key without an item leaves the current selection as it is.
void FrmDepartment::selectKey(const QString& key)
{
    if (QTreeWidgetItem* item = itemOf(key)) {
        m_view->setCurrentItem(item);
        item->setSelected(true);
    }
}

void FrmDepartment::addParent()
{
    const QString text = QStringLiteral("用滑鼠點擊這裡去編輯文本");
    // The node enters m_tree with the prompt as its text, so the prompt stays as the name if the
    // user does not edit it.
    const QString key = m_tree.addTop(text);
    fillTree();
    selectKey(key);
    m_view->editItem(itemOf(key));
    checkbuttons();
}

void FrmDepartment::addChild()
{
    const QString parent = selectedKey();
    if (parent.isEmpty())
        return;
    const QString key = m_tree.addChild(parent, QStringLiteral("用鼠標點擊這裡去編輯文本"));
    fillTree();
    selectKey(key);
    m_view->editItem(itemOf(key));
    checkbuttons();
}

void FrmDepartment::removeNode()
{
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    m_tree.remove(key);
    fillTree();
    checkbuttons();
}

void FrmDepartment::itemRenamed(QTreeWidgetItem* item)
{
    // Only edits by the user go on to m_tree, which is changed at once; the table is not touched
    // until save().
    if (m_filling)
        return;
    const QString key = item->data(0, kKeyRole).toString();
    m_tree.rename(key, item->text(0));
    refreshcombo();
    m_combo->setCurrentIndex(m_tree.indexOf(key));
}

void FrmDepartment::save()
{
    // The second button, No, is the default, so pressing Enter by reflex does not replace the
    // table.
    const int answer = rt::alert(QStringLiteral("原來的企業組織結構樹狀圖將被現在的所替換。\n你想繼續嗎﹖"),
        rt::MB_YESNO + rt::MB_ICONEXCLAMATION + rt::MB_DEFBUTTON2, QStringLiteral("警告"));
    if (answer != rt::ID_YES)
        return;
    rt::EngineError e;
    // A failed save leaves m_tree as edited and the dialog open, so the user can try again.
    if (!saveDepartments(m_tree.rows(), &e)) {
        rt::alert(QStringLiteral("部門資料不能保存﹐原來的部門資料保持不變。") + QLatin1Char('\n') + e.text,
            rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
    }
    checkbuttons();
}

} // namespace shell::forms
