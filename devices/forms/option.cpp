/*
 * Runs the parameter editor: a tree of controllers and doors on the left, and pages that edit
 * whichever node is current. The current door and controller live in `m_state`, which is handed to
 * every page as it is made. Choosing a node first saves all pages, then switches between door and
 * controller mode, loads the new state and redraws; that order keeps edits with the node they were
 * made for. Other modules can supply pages by number through registerOptionPage(), which must
 * happen before the screen is built. Closing saves once, in done() or else in the destructor.
 */
#include "devices/forms/option.h"

#include "devices/forms/optiondoor.h"
#include "devices/forms/optionholiday.h"
#include "devices/forms/optiontime.h"
#include "devices/forms/timeentrybox.h"

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "shell/forms/enterpswd.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace devices {

namespace {

const QString kCaption = QStringLiteral("設置門/控制器參數");
constexpr int kControllerPage = 7;
// Each tree item carries its picture number under this role, and the code tells node types by it:
// 1 and 2 are controllers, 3 and above are doors.
constexpr int kPictureRole = Qt::UserRole + 1;
constexpr int kKeyRole = Qt::UserRole + 2;

// The map is created on first use, so a page can register at any time, even during static
// initialisation.
QMap<int, OptionPageFactory>& pageFactories()
{
    static QMap<int, OptionPageFactory> factories;
    return factories;
}

const QStringList& tabCaptions()
{
    static const QStringList captions { QStringLiteral("門參數"), QStringLiteral("時間段"), QStringLiteral("時間區"),
        QStringLiteral("假日管制"), QStringLiteral("應用群組"), QStringLiteral("授權用戶名單"),
        QStringLiteral("控制器參數") };
    return captions;
}

// The six pictures of the tree: two controller types, four door slots.
QIcon treePicture(int picture)
{
    static const QColor colours[] = { QColor(0, 102, 204), QColor(0, 153, 51), QColor(204, 51, 0), QColor(230, 138, 0),
        QColor(128, 0, 128), QColor(0, 128, 128) };
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Numbers outside 1 to 6 are clamped, so 0 is drawn as 1 and 9 as 6, and the index stays
    // within the six colours.
    painter.setBrush(colours[qBound(1, picture, 6) - 1]);
    painter.setPen(Qt::black);
    if (picture <= 2)
        painter.drawRect(1, 2, 13, 11);
    else
        painter.drawEllipse(2, 2, 11, 11);
    return QIcon(pixmap);
}

// The door pages this screen brings itself, for a page without a registered factory.
OptionPage* builtInPage(int n, const OptionState& state)
{
    switch (n) {
    case 1:
        return new DoorOptionsPage(state);
    case 2:
        return new SegmentsPage(state);
    case 3:
        return new ZonesPage(state);
    case 4:
        return new DoorHolidayPage(state);
    default:
        return nullptr;
    }
}

} // namespace

void registerOptionPage(int page, const OptionPageFactory& factory)
{
    pageFactories().insert(page, factory);
}

// Gives an empty function for a page nobody registered; build() tests for that.
OptionPageFactory optionPageFactory(int page)
{
    return pageFactories().value(page);
}

FrmOption* FrmOption::create(QWidget* parent)
{
    if (doorsInUseCount() == 0) {
        rt::alert(
            QStringLiteral("文件中沒有控制器可進行設置﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
        return nullptr;
    }
    auto* form = new FrmOption(parent);
    form->build();
    return form;
}

FrmOption::FrmOption(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(kCaption);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
}

// Covers a screen destroyed without being closed. The pages are child widgets, deleted only after
// this body has run, so they can still save here.
FrmOption::~FrmOption()
{
    if (!m_closed)
        saveAll();
}

void FrmOption::build()
{
    auto* layout = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("oleTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(220);
    layout->addWidget(m_tree);

    auto* right = new QVBoxLayout;
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgfOption"));
    for (int n = 1; n <= kPages; ++n) {
        OptionPageFactory factory = optionPageFactory(n);
        // A registered factory wins over the built-in page. When neither gives a page, a plain
        // OptionPage fills the place, so the page numbers and tab positions never shift.
        OptionPage* page = factory ? factory(m_state, nullptr) : builtInPage(n, m_state);
        if (!page)
            page = new OptionPage(m_state);
        page->setObjectName(QStringLiteral("Page%1").arg(n));
        // `m_page` and `m_enabled` grow in step: page n is at n - 1 in both and in the tab widget.
        m_page << page;
        m_enabled << true;
        QWidget* holder = page;
        if (n == kControllerPage) {
            // The controller's device commands stand below its settings.
            holder = new QWidget;
            auto* v = new QVBoxLayout(holder);
            v->setContentsMargins(0, 0, 0, 0);
            v->addWidget(page, 1);
            auto* commands = new QHBoxLayout;
            commands->addStretch();
            auto addCommand = [&](const char* name, const QString& caption, const std::function<void()>& run) {
                auto* b = new QPushButton(caption, holder);
                b->setObjectName(QString::fromLatin1(name));
                // In a dialog, Enter can press an auto-default button; switching that off keeps
                // Enter in an entry from starting a device command.
                b->setAutoDefault(false);
                connect(b, &QPushButton::clicked, this, run);
                commands->addWidget(b);
            };
            // The commands take `m_state` when clicked, so they act on the controller current at
            // that moment.
            addCommand("cmdAbout", QStringLiteral("版本資訊"), [this] { showVersionInfo(m_state); });
            addCommand("cmdClearAlarm", QStringLiteral("清除報警"), [this] { clearControllerAlarm(m_state); });
            addCommand("cmdDevReset", QStringLiteral("清除設備"),
                [this] { resetController(m_state, [this] { return shell::forms::FrmEnterpswd::run(this); }); });
            v->addLayout(commands);
        }
        m_pages->addTab(holder, tabCaptions().at(n - 1));
    }
    right->addWidget(m_pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_copy = new QPushButton(QStringLiteral("複製參數"), this);
    m_copy->setObjectName(QStringLiteral("cmdCopy"));
    m_openAll = new QPushButton(QStringLiteral("緊急開門"), this);
    m_openAll->setObjectName(QStringLiteral("cmdOpenAll"));
    for (QPushButton* b : { m_copy, m_openAll }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    right->addLayout(buttons);
    layout->addLayout(right, 1);

    buildTree();

    // Opening makes the first door of the tree current, with every door page
    // enabled; without a door in the tree no page may edit anything.
    setDoorMode(true);
    // Looks for the first door at the second node of the tree: the first child of the first top
    // node or, if it has none, the next top node. The picture test below rejects a controller
    // found there.
    QTreeWidgetItem* second = nullptr;
    if (m_tree->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = m_tree->topLevelItem(0);
        second = first->childCount() > 0 ? first->child(0)
                                         : (m_tree->topLevelItemCount() > 1 ? m_tree->topLevelItem(1) : nullptr);
    }
    if (second && second->data(0, kPictureRole).toInt() >= 3) {
        m_tree->setCurrentItem(second);
        // The slot rule holds from the start, not only after the first click.
        if (auto* doorPage = qobject_cast<DoorOptionsPage*>(page(1)))
            doorPage->setSlotLimited(second->data(0, kPictureRole).toInt() <= 4);
        makeDoorCurrent(second->text(0).left(4));
    } else {
        for (int n = 1; n <= kPages; ++n)
            setPageEnabled(n, false);
        m_copy->setEnabled(false);
    }
    for (OptionPage* page : m_page)
        page->redraw();
    // The tab signal is not connected yet, so the page in front is activated by hand.
    pageChanged(m_pages->currentIndex());

    m_values.open();
    m_state.gnBaudRate = m_values.gnBaudRate;

    // itemClicked comes only from the mouse, so the setCurrentItem() inside chooseNode() does not
    // call it again.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { chooseNode(item); });
    connect(m_pages, &QTabWidget::currentChanged, this, &FrmOption::pageChanged);
    connect(m_copy, &QPushButton::clicked, this, &FrmOption::openCopyDialog);
    connect(m_openAll, &QPushButton::clicked, this, &FrmOption::emergencyOpen);
}

void FrmOption::buildTree()
{
    m_tree->clear();
    QMap<QString, QTreeWidgetItem*> byKey;
    // A parent is looked up among the nodes already added, so editorTree() has to list a
    // controller before its doors.
    for (const EditorNode& node : editorTree()) {
        QTreeWidgetItem* item = nullptr;
        if (node.parent == QLatin1String("0_")) {
            item = new QTreeWidgetItem(m_tree);
        } else {
            QTreeWidgetItem* parent = byKey.value(node.parent);
            if (!parent)
                continue; // a door whose controller node is not (yet) in the tree
            item = new QTreeWidgetItem(parent);
        }
        item->setText(0, node.text);
        item->setData(0, kKeyRole, node.key);
        item->setData(0, kPictureRole, node.picture);
        item->setIcon(0, treePicture(node.picture));
        byKey.insert(node.key, item);
    }
    m_tree->expandAll();
}

QTreeWidgetItem* FrmOption::nodeOf(const QString& number, bool controller) const
{
    // Numbers are compared as text, with leading zeros: "0003" finds its node, "3" does not. The
    // picture tells a door from a controller with the same number.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const bool isController = (*it)->data(0, kPictureRole).toInt() <= 2;
        if (isController == controller && (*it)->text(0).left(4) == number)
            return *it;
    }
    return nullptr;
}

OptionPage* FrmOption::page(int n) const
{
    return n >= 1 && n <= m_page.size() ? m_page.at(n - 1) : nullptr;
}

bool FrmOption::pageEnabled(int n) const
{
    return n >= 1 && n <= m_enabled.size() && m_enabled.at(n - 1);
}

void FrmOption::showPage(int n)
{
    if (pageEnabled(n))
        m_pages->setCurrentIndex(n - 1);
}

void FrmOption::setPageEnabled(int n, bool enabled)
{
    m_enabled[n - 1] = enabled;
    // Disables the widget held by the tab, which for the controller page is the holder, so its
    // command buttons are disabled too.
    m_pages->widget(n - 1)->setEnabled(enabled);
    // A page in front stays in front while disabled, until another page is
    // brought forward; its tab is disabled then.
    if (enabled || m_pages->currentIndex() != n - 1)
        m_pages->setTabEnabled(n - 1, enabled);
}

// Door pages and the controller page are never enabled together. Copying works between doors, so
// its button follows the door pages.
void FrmOption::setDoorMode(bool doorMode)
{
    m_state.doorMode = doorMode;
    for (int n = 1; n < kControllerPage; ++n)
        setPageEnabled(n, doorMode);
    setPageEnabled(kControllerPage, !doorMode);
    m_copy->setEnabled(doorMode);
}

void FrmOption::makeDoorCurrent(const QString& door)
{
    m_state.nodedoorid = door;
    // Four doors belong to one controller, numbered from 0: door "0013" gives 13 / 4 = 3.
    m_state.loadController(door.toInt() / 4);
}

void FrmOption::chooseNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_tree->setCurrentItem(item);
    // A row-buffered edit, a time box still being typed in included, is stored
    // before another door or controller is made current.
    leaveTimeBox();
    saveAll();
    if (item->data(0, kPictureRole).toInt() >= 3)
        doorChosen(item);
    else
        controllerChosen(item);
}

void FrmOption::doorChosen(QTreeWidgetItem* item)
{
    // Control type, door sensor and closing time only for slots 0 and 1.
    if (auto* doorPage = qobject_cast<DoorOptionsPage*>(page(1)))
        doorPage->setSlotLimited(item->data(0, kPictureRole).toInt() <= 4);
    setDoorMode(true);
    const int current = m_pages->currentIndex() + 1;
    if (current < kControllerPage)
        m_pages->currentWidget()->setFocus();
    makeDoorCurrent(item->text(0).left(4));
    // The redraw has to follow makeDoorCurrent(), or the pages would show the former door. The
    // page in front hears of the door last, when its contents are up to date.
    redrawAll();
    if (current < kControllerPage)
        m_page.at(current - 1)->doorChosen();
}

void FrmOption::controllerChosen(QTreeWidgetItem* item)
{
    // Page 7 must be enabled before it is brought forward. Coming from page 2, that page's tab is
    // still enabled here, and pageChanged() disables it once page 7 is in front.
    setDoorMode(false);
    m_pages->setCurrentIndex(kControllerPage - 1);
    m_state.loadController(item->text(0).left(4).toInt());
    redrawAll();
}

void FrmOption::pageChanged(int index)
{
    if (index < 0)
        return;
    // A page left disabled in front gets its disabled tab once it is left.
    for (int n = 1; n <= kPages; ++n) {
        if (n - 1 != index && !m_enabled.at(n - 1) && m_pages->isTabEnabled(n - 1))
            m_pages->setTabEnabled(n - 1, false);
    }
    const int n = index + 1;
    // Among the door pages the tab in front is blue and the others black. Going to the controller
    // page leaves the colours as they were.
    if (n < kControllerPage) {
        for (int i = 1; i < kControllerPage; ++i)
            m_pages->tabBar()->setTabTextColor(i - 1, i == n ? QColor(Qt::blue) : QColor(Qt::black));
    }
    if (n == 1)
        redrawAll();
    m_page.at(index)->activate();
}

void FrmOption::redrawAll()
{
    for (OptionPage* page : m_page)
        page->redraw();
}

bool FrmOption::saveAll()
{
    bool ok = true;
    // save() stands before `ok` so that every page is saved even after one has failed; the other
    // way round, && would skip the rest.
    for (OptionPage* page : m_page)
        ok = page->save() && ok;
    return ok;
}

void FrmOption::openCopyDialog()
{
    // A door number can remain from earlier while a controller is current, so the mode is checked
    // as well.
    if (!m_state.doorMode || m_state.nodedoorid.isEmpty())
        return;
    saveAll();
    // The copy dialog finds the door to copy from in this screen's `nodedoorid`.
    QPointer<QWidget> dialog = tormic::createForm(QStringLiteral("copycs"), this);
    if (!dialog)
        return;
    dialog->setProperty("nodedoorid", m_state.nodedoorid);
    if (auto* d = qobject_cast<QDialog*>(dialog.data()))
        d->exec();
    // The guarded pointer turns null if the dialog deleted itself while running, and deleting null
    // does nothing.
    delete dialog.data();
    redrawAll();
}

void FrmOption::emergencyOpen()
{
    emergencyOpenAll(m_state.gnBaudRate);
}

bool FrmOption::leaveTimeBox()
{
    // The box with the focus has not been left yet, so its check has not run.
    auto* box = qobject_cast<TimeEntryBox*>(focusWidget());
    // True also when there is nothing to check: no time box has the focus, or it is not inside
    // this window.
    return !box || !isAncestorOf(box) || box->leave();
}

// Accepting, rejecting and the window's close button all end here. `m_closed` is set before the
// base call, so neither a second call nor the destructor saves again.
void FrmOption::done(int r)
{
    // Closing over a time box checks it as leaving it does; a refused time keeps
    // the editor open on the box, which shows (and has stored) 00:00.
    if (!m_closed && !leaveTimeBox())
        return;
    if (!m_closed) {
        saveAll();
        m_closed = true;
    }
    QDialog::done(r);
}


void registerOptionForm()
{
    // create() may return nullptr, so whoever opens the form by name has to expect that.
    tormic::registerForm(QStringLiteral("option"), [](QWidget* parent) { return FrmOption::create(parent); });
}

} // namespace devices
