/*
 * Shows a live polling run on screen and turns the operator's keys, clicks and window changes into
 * starting, stopping or closing it. The constructor builds the widgets, gives the node list to the
 * LiveMonitor and connects its signals; from then on the tree, grid, detail panel and counters
 * change as those signals arrive. startRun() begins a run and runStopped() brings back the
 * buttons, both after a run and after a failed start. The grid and m_rows grow together, so a grid
 * row number is also the index of its record. Much of the behaviour depends on whether the monitor
 * is running.
 */
#include "monitor/forms/online.h"

#include "monitor/forms/picturebox.h"
#include "monitor/forms/recordfields.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace monitor {

namespace {

const QString kCaption = QStringLiteral("即時監控");
const QString kRunning = QStringLiteral("系統正在監控中﹐按<ESC>鍵中斷!");
const QString kStopped = QStringLiteral("點擊<繼續監控>按鈕﹐繼續監控!");

// The pictures of the image list, in its order (1 to 6).
const char* const kNodePictures[] = { "ctlf.bmp", "ctla.bmp", "ctlfok.bmp", "ctlaok.bmp", "ctlferr.bmp", "ctlaerr.bmp" };

// The flags leave out ItemIsEditable, which a new item has by default.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

FrmOnline* FrmOnline::create(QWidget* parent)
{
    // Without the controller tree there is nothing to watch.
    if (!monitorTablesAvailable())
        return nullptr;
    return new FrmOnline(parent);
}

QString FrmOnline::pictureFilePath()
{
    return rt::joinPath(rt::programFolder(), QStringLiteral("bitmaps/"));
}

FrmOnline::FrmOnline(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOnline"));
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    // No close button is asked for in the title bar, since leaving is tied to the state of the
    // run.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    // These are taken without exclusive use, unlike `comeinfo` on the import screen, and are held
    // until the form is destroyed.
    for (const char* table : { "orders", "door", "doortree", "set", "online" })
        m_tables.push_back(std::make_unique<rt::TableUse>(QString::fromLatin1(table), false));

    // The tree of the controllers polled, with its image list.
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("oleTree"));
    m_tree->setHeaderHidden(true);
    // Disabled for the operator only: the code below still moves the current item to the
    // controller being visited.
    m_tree->setEnabled(false);
    m_tree->setMinimumWidth(190);
    for (const char* picture : kNodePictures) {
        // The tree takes no clicks, yet its images keep their colours.
        const QPixmap pixmap(pictureFilePath() + QString::fromLatin1(picture));
        QIcon icon(pixmap);
        icon.addPixmap(pixmap, QIcon::Disabled);
        icon.addPixmap(pixmap, QIcon::Selected);
        // A picture that cannot be read still adds an empty icon, so the numbers of the pictures
        // after it do not shift.
        m_images << icon;
    }

    // The counters.
    auto* counters = new QHBoxLayout;
    auto* label9 = new QLabel(QStringLiteral("進入人數"), this);
    label9->setObjectName(QStringLiteral("Label9"));
    auto* label10 = new QLabel(QStringLiteral("外出人數"), this);
    label10->setObjectName(QStringLiteral("Label10"));
    counters->addWidget(label9);
    // Boxes 0 to 3 show the people who came in and 4 to 7 those who went out; the second label
    // goes in just before the fifth box. The object names count from 1, so m_digits[4] is Image5.
    for (int i = 0; i < 8; ++i) {
        if (i == 4) {
            counters->addSpacing(24);
            counters->addWidget(label10);
        }
        m_digits[i] = new PictureBox(this);
        m_digits[i]->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        m_digits[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_digits[i]->setFixedSize(20, 32);
        counters->addWidget(m_digits[i]);
    }
    counters->addStretch();

    // The detail panel with the photograph.
    auto* panel = new QGridLayout;
    m_fields.build(this, panel, 4);
    panel->setColumnStretch(1, 1);
    panel->setColumnStretch(3, 2);
    m_photo = new PictureBox(this);
    m_photo->setObjectName(QStringLiteral("Image9"));
    m_photo->setFrameShape(QFrame::StyledPanel);
    m_photo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_photo->setFixedSize(96, 120);
    auto* detail = new QHBoxLayout;
    detail->addLayout(panel, 1);
    detail->addWidget(m_photo);

    // The list of what this opening has seen.
    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeaderLabels({ QStringLiteral("時間"), QStringLiteral("姓名"), QStringLiteral("位置"),
        QStringLiteral("狀態"), QStringLiteral("事件") });
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The widths add up to 556 pixels. The columns are fixed and there is no horizontal scroll
    // bar, so a wider column must still fit the grid.
    m_grid->setColumnWidth(0, 120);
    m_grid->setColumnWidth(1, 80);
    m_grid->setColumnWidth(2, 210);
    m_grid->setColumnWidth(3, 50);
    m_grid->setColumnWidth(4, 96);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Label0"));
    m_resume = new QPushButton(QStringLiteral("繼續監控"), this);
    m_resume->setObjectName(QStringLiteral("Command1"));
    m_close = new QPushButton(QStringLiteral("關閉監控"), this);
    m_close->setObjectName(QStringLiteral("Command2"));
    // Enter must not press either button by default, and both stay disabled until runStopped()
    // enables them.
    for (QPushButton* b : { m_resume, m_close }) {
        b->setAutoDefault(false);
        b->setEnabled(false);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_resume);
    bottom->addWidget(m_close);

    auto* right = new QVBoxLayout;
    right->addLayout(counters);
    right->addLayout(detail);
    right->addWidget(m_grid, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_tree);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    resize(900, 560);

    // Opening: the tree, the list emptied, the counters at zero, the speed and
    // the password handed to the library.
    m_monitor = new LiveMonitor(this);
    const QList<MonitorNode> nodes = monitorNodes();
    m_monitor->setNodes(nodes);
    // Each node becomes a top-level item in list order. The signals below identify a controller by
    // its index in this same list, so sorting or nesting the items would mark the wrong one.
    for (const MonitorNode& node : nodes) {
        auto* item = new QTreeWidgetItem(m_tree, { node.text });
        item->setData(0, Qt::UserRole, node.key);
        // Image numbers count from 1 and the list from 0: image 3 is entry 2, ctlfok.bmp. A number
        // out of range gives an empty icon from value(), not a crash.
        item->setIcon(0, m_images.value(node.ownImage - 1));
        item->setData(0, Qt::UserRole + 1, node.ownImage);
    }
    clearOnline();
    refreshcount(0, 0);
    m_values.open();
    m_monitor->setBaudRate(m_values.gnBaudRate);

    connect(m_monitor, &LiveMonitor::visiting, this, [this](int index) {
        if (QTreeWidgetItem* item = m_tree->topLevelItem(index)) {
            m_tree->setCurrentItem(item);
            item->setExpanded(true);
        }
    });
    connect(m_monitor, &LiveMonitor::nodeImage, this, [this](int index, int image) {
        if (QTreeWidgetItem* item = m_tree->topLevelItem(index)) {
            item->setIcon(0, m_images.value(image - 1));
            // The number is stored beside the icon because a QIcon cannot tell which picture it
            // was made from.
            item->setData(0, Qt::UserRole + 1, image);
        }
    });
    // The rows go into the grid first, then the last of them fills the detail panel. showRow() has
    // to be called here because addRows() blocks the grid's signals. The beep and the counters
    // follow even when the batch is empty.
    connect(m_monitor, &LiveMonitor::batch, this, [this](int, const QList<RecordView>& rows) {
        addRows(rows);
        rt::prompter().beep();
        if (!rows.isEmpty()) {
            m_runAddedRow = true;
            showRow(rows.last());
        }
        refreshcount(m_monitor->counters().in, m_monitor->counters().out);
    });
    connect(m_monitor, &LiveMonitor::storeFailed, this, [this](const QString& why) {
        rt::alert(QStringLiteral("監控記錄無法保存﹕%1\n原始數據文件 %2\n監控已停止﹐未保存的記錄仍留在控制器中。")
                      .arg(why, QDir::toNativeSeparators(m_monitor->journalName())),
            rt::MB_ICONSTOP, QStringLiteral("錯誤"));
    });
    connect(m_monitor, &LiveMonitor::stopped, this, &FrmOnline::runStopped);
    // Browsing earlier records works only between runs; during a run the panel belongs to the
    // newest record. The row is -1 when no cell is current, hence the range test.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_monitor->running() && row >= 0 && row < m_rows.size())
            showRow(m_rows.at(row));
    });
    connect(m_resume, &QPushButton::clicked, this, [this] {
        if (m_monitor->running())
            return;
        // Disabled before the start, because a start that fails calls runStopped(), which must
        // have the last word and enable them again.
        m_resume->setEnabled(false);
        m_close->setEnabled(false);
        startRun();
    });
    // accept() passes through done(), where the monitor is closed.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!m_monitor->running())
            accept();
    });
}

// Defined here, where TableUse is a complete type, as the vector of unique_ptr in the header
// requires.
FrmOnline::~FrmOnline() = default;

// Starts runs from window events. Both timers have a zero delay, so their work waits until the
// event has been dealt with: the first lets the window appear before polling begins, the second
// lets the new active window be known. Each event still goes on to QDialog.
bool FrmOnline::event(QEvent* e)
{
    if (e->type() == QEvent::Show) {
        // The first display starts the first run.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                startRun();
        });
    } else if (e->type() == QEvent::WindowDeactivate) {
        // Whether the operator went to another program (no window of ours
        // active) or only to one of this screen's own messages.
        QTimer::singleShot(0, this, [this] { m_leftForAnotherProgram = QApplication::activeWindow() == nullptr; });
    } else if (e->type() == QEvent::WindowActivate) {
        // Only a return from another program starts a run. When one of our own message boxes
        // closes, that box was the active window at the check, so the flag is false and monitoring
        // stays stopped. The flag is also false at the first activation, which leaves the first
        // start to the Show event.
        if (m_leftForAnotherProgram && !m_monitor->running())
            startRun();
        m_leftForAnotherProgram = false;
    }
    return QDialog::event(e);
}

// Can be called from several places, since a call during a run does nothing. When start() returns
// false the reason is shown and runStopped() is called directly, otherwise the buttons would stay
// disabled and the screen could not be left.
void FrmOnline::startRun()
{
    if (m_monitor->running())
        return;
    m_status->setText(kRunning);
    m_runAddedRow = false;
    if (!m_monitor->start()) {
        rt::alert(QStringLiteral("無法打開原始數據文件 %1﹕%2\n監控沒有開始。")
                      .arg(QDir::toNativeSeparators(m_monitor->journalName()), m_monitor->journalError()),
            rt::MB_ICONSTOP, QStringLiteral("錯誤"));
        runStopped();
    }
}

void FrmOnline::runStopped()
{
    m_status->setText(kStopped);
    m_resume->setEnabled(true);
    m_close->setEnabled(true);
}

void FrmOnline::keyPressEvent(QKeyEvent* e)
{
    // During a run Esc stops it at once, even while a controller keeps the
    // exchange in hand waiting, and every other key is dropped. Esc never
    // closes the screen, which closes only through "關閉監控".
    if (m_monitor->running()) {
        if (e->key() == Qt::Key_Escape)
            m_monitor->interrupt();
        return;
    }
    // QDialog::keyPressEvent() would turn Esc into reject().
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

// accept() and reject() both end here, so this one place covers every way the dialog is finished.
void FrmOnline::done(int result)
{
    // What the exchange in hand returns from now on reaches neither the screen nor `online`.
    m_monitor->close();
    QDialog::done(result);
}

// A close request from the window system is refused during a run. Otherwise QDialog answers it
// with reject(), which leads to done().
void FrmOnline::closeEvent(QCloseEvent* e)
{
    if (m_monitor->running())
        e->ignore();
    else
        QDialog::closeEvent(e);
}

// Character n of the digit string goes to box n + 1: the character at index 4 lands in box 5, the
// first one after the 外出人數 label.
void FrmOnline::refreshcount(int lnJin, int lnChu)
{
    const QString digits = counterDigits(Counters { lnJin, lnChu });
    for (int n = 0; n < 8; ++n)
        displaybmp(digits.mid(n, 1), QString::number(n + 1));
}

void FrmOnline::displaybmp(const QString& lcString, const QString& lcFlag)
{
    bool ok = false;
    const int box = lcFlag.toInt(&ok);
    // The length test turns down forms that toInt() accepts, such as "01" or " 1"; only the single
    // characters 1 to 8 pass.
    if (!ok || box < 1 || box > 8 || lcFlag.size() != 1)
        return;
    // With "7" and "5" the file mybmp7.bmp is shown in m_digits[4]. If that file is absent the box
    // goes blank.
    m_digits[box - 1]->showFile(pictureFilePath() + QStringLiteral("mybmp") + lcString + QStringLiteral(".bmp"));
}

// An empty or unreadable photograph path clears the box, so the picture of the previous holder
// does not stay beside this record.
void FrmOnline::showRow(const RecordView& row)
{
    m_fields.show(row);
    m_photo->showFile(row.photo);
}

void FrmOnline::addRows(const QList<RecordView>& rows)
{
    if (rows.isEmpty())
        return;
    // Without this, setCurrentCell() below would emit currentCellChanged. Only the grid's own
    // signals are held back; the rows still appear.
    const QSignalBlocker block(m_grid);
    for (const RecordView& row : rows) {
        const int n = m_grid->rowCount();
        m_grid->insertRow(n);
        m_grid->setItem(n, 0, cell(shownDateTime(row.record.dateTime)));
        m_grid->setItem(n, 1, cell(row.name));
        m_grid->setItem(n, 2, cell(row.location));
        m_grid->setItem(n, 3, cell(row.record.direction));
        m_grid->setItem(n, 4, cell(row.record.eventText));
        // Must stay in step with insertRow(): sorting the grid or removing rows in one place only
        // would show the wrong record on selection.
        m_rows << row;
    }
    // The newest row becomes current: with 3 rows present and 2 added, they take rows 3 and 4, and
    // row 4 is selected.
    m_grid->setCurrentCell(m_grid->rowCount() - 1, 0);
    m_grid->scrollToBottom();
}

} // namespace monitor
