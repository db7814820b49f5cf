/*
 * Runs the shared part of the new-card screens: a filtered list of the card stock, and a loop that
 * polls a CardReading device and stores what it finds. runReading() starts the device, then
 * alternates a short wait with one poll and passes a number it gets to takeCard(), which stores it
 * at once or leaves it pending, as the commit mode says. The wait runs a nested event loop, so an
 * application-wide event filter holds back keys and clicks and lets Esc end the reading.
 * finishScreen() stores what is still pending, once, on close or destruction.
 */
#include "cards/forms/newcardscreen.h"

#include "platform/runtime/prompter.h"
#include "platform/tormic/mjgrid.h"
#include "shell/numbering.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace cards {

NewCardTexts NewCardTexts::traditional()
{
    NewCardTexts t;
    t.headers = { QStringLiteral("序號"), QStringLiteral("卡號"), QStringLiteral("卡描述"), QStringLiteral("使用標記"),
        QStringLiteral("註冊時間"), QStringLiteral("註銷時間") };
    t.listTitle = QStringLiteral(" 可用卡瀏覽");
    t.onlyUsed = QStringLiteral("只顯示已使用的卡號");
    t.boxLabel = QStringLiteral("卡編號");
    t.readButton = QStringLiteral("開始讀卡(&I)");
    t.reading = QStringLiteral("按<ESC>鍵中斷!");
    t.portFailed = QStringLiteral("打開端口錯誤﹗");
    t.errorTitle = QStringLiteral("錯誤");
    t.interrupted = QStringLiteral("用戶按鍵中斷!");
    t.notStored = QStringLiteral("卡號 %1 未能保存﹗");
    t.storeFailed = QStringLiteral("卡片資料未能保存﹗");
    t.font = QStringLiteral("Noto Sans CJK TC");
    return t;
}

NewCardTexts NewCardTexts::simplified()
{
    NewCardTexts t;
    t.headers = { QStringLiteral("序号"), QStringLiteral("卡编号"), QStringLiteral("卡描述"),
        QStringLiteral("使用标记"), QStringLiteral("注册时间"), QStringLiteral("注销时间") };
    t.listTitle = QStringLiteral(" 可用卡浏览");
    t.onlyUsed = QStringLiteral("只显示已使用的卡号");
    t.boxLabel = QStringLiteral("卡编号");
    t.readButton = QStringLiteral("开始读卡(&I)");
    t.reading = QStringLiteral("按<ESC>键中断!");
    t.portFailed = QStringLiteral("打开端口错误！");
    t.errorTitle = QStringLiteral("错误");
    t.interrupted = QStringLiteral("用户按键中断!");
    t.notStored = QStringLiteral("卡号 %1 未能保存！");
    t.storeFailed = QStringLiteral("卡片资料未能保存！");
    t.font = QStringLiteral("Noto Sans CJK SC");
    return t;
}

CardStockFilter::CardStockFilter(CardStockModel* source)
    : QSortFilterProxyModel(source)
    , m_source(source)
{
    // The source model is also the parent of this proxy, so the filter is deleted with it and
    // m_source stays valid for the filter's life.
    setSourceModel(source);
}

void CardStockFilter::setOnlyUsed(bool only)
{
    if (only == m_onlyUsed)
        return;
    m_onlyUsed = only;
    invalidateFilter();
}

bool CardStockFilter::filterAcceptsRow(int row, const QModelIndex& parent) const
{
    if (!m_onlyUsed)
        return true;
    // The row counts rows of the source model, so the flag is read there and not through the
    // proxy; a non-zero number means the card is in use.
    return m_source->index(row, m_source->usedColumn(), parent).data(Qt::EditRole).toInt() != 0;
}

NewCardScreen::NewCardScreen(const QString& objectName, const NewCardTexts& texts, Commit commit, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_texts(texts)
    , m_commit(commit)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("新卡初始化"));
    // With CustomizeWindowHint only the decorations named here are asked for: a title and a close
    // button, no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(texts.font, 9));

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    auto* cardLabel = new QLabel(texts.boxLabel, this);
    m_cardNo = new QLineEdit(this);
    m_cardNo->setObjectName(QStringLiteral("txtCardNo"));
    m_cardNo->setReadOnly(true);

    auto* listBox = new QGroupBox(texts.listTitle, this);
    auto* listLayout = new QVBoxLayout(listBox);
    m_model = new CardStockModel(this, texts.headers);
    m_filter = new CardStockFilter(m_model);
    m_grid = new QTableView(listBox);
    m_grid->setObjectName(QStringLiteral("grdCard"));
    m_grid->setModel(m_filter);
    // Columns are hidden by field name and not by position, so another field order in the model
    // does not show the wrong ones.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnHidden(c, !cardStockShownFields().contains(m_model->record().fieldName(c)));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    fitCardColumns();
    listLayout->addWidget(m_grid);
    m_onlyUsed = new QCheckBox(texts.onlyUsed, this);
    m_onlyUsed->setObjectName(QStringLiteral("chkOnlyUsed"));
    connect(m_onlyUsed, &QCheckBox::toggled, this, [this](bool on) {
        // Refiltering can hide the current row, so the selection goes back to the top.
        m_filter->setOnlyUsed(on);
        selectRow(0);
    });

    m_top = new QHBoxLayout;
    m_top->addWidget(cardLabel);
    m_top->addWidget(m_cardNo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addLayout(m_top);
    layout->addWidget(listBox, 1);
    layout->addWidget(m_onlyUsed);
    selectRow(0);
    resize(minimumSizeHint().width(), kHeight);
}

void NewCardScreen::fitCardColumns()
{
    // Wide enough for what each column holds: the numbers at their full width, a
    // description of some length, the times as the screens show them.
    const QFontMetrics metrics = m_grid->fontMetrics();
    const int air = metrics.horizontalAdvance(QStringLiteral("xx"));
    QList<int> widths(m_model->columnCount(), 0);
    const auto fit = [&](const QString& field, const QString& sample) {
        // A field the model lacks gives index -1 and is skipped; a column without a sample keeps
        // the width 0 in the list.
        if (const int c = m_model->fieldIndex(field); c >= 0)
            widths[c] = metrics.horizontalAdvance(sample) + air;
    };
    fit(QStringLiteral("序号"), QStringLiteral("000000"));
    fit(QStringLiteral("卡编号"), QStringLiteral("0000000000"));
    fit(QStringLiteral("卡描述"), QString(8, QChar(0x5361)));
    fit(QStringLiteral("注册时间"), QStringLiteral("0000/00/00 00:00"));
    fit(QStringLiteral("注销时间"), QStringLiteral("0000/00/00 00:00"));
    // Every column stays in view: the list is as wide as its columns.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tormic::fitColumns(m_grid, widths);
}

// Places the window on its first show only, and not if it was already moved. m_placed is set in
// both cases, so a later show leaves the window where the operator put it.
void NewCardScreen::showEvent(QShowEvent* event)
{
    // Placed as the dialogs of the program are: centred over the main window
    // (the screen when there is none), within the screen it stands on.
    if (!m_placed && !testAttribute(Qt::WA_Moved)) {
        const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        QScreen* screen = over ? over->screen() : this->screen();
        QRect target = over ? over->frameGeometry() : (screen ? screen->availableGeometry() : QRect());
        if (target.isValid()) {
            QRect frame = frameGeometry();
            frame.moveCenter(target.center());
            if (screen) {
                const QRect room = screen->availableGeometry();
                // The inner max keeps the upper bound from falling below the lower one, a pair for
                // which std::clamp is undefined. With a 1200-wide frame on a 1024-wide screen
                // starting at 0 the bound is max(0, 1023 - 1200) = 0, so the window starts at the
                // left edge.
                frame.moveLeft(
                    std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
                frame.moveTop(
                    std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
            }
            move(frame.topLeft());
        }
    }
    m_placed = true;
    QWidget::showEvent(event);
}

NewCardScreen::~NewCardScreen()
{
    qApp->removeEventFilter(this);
    // Covers a screen destroyed without being closed; after a close it returns at once.
    finishScreen();
}

QPushButton* NewCardScreen::addReadButton(const QString& objectName)
{
    auto* button = new QPushButton(m_texts.readButton, this);
    button->setObjectName(objectName);
    button->setVisible(false);
    button->setEnabled(false);
    m_top->addWidget(button);
    return button;
}

void NewCardScreen::finishScreen()
{
    if (m_finished)
        return;
    // Set before anything that can fail or open a message, so the work runs once even though both
    // the close and the destructor come here.
    m_finished = true;
    m_cardIssue.release();
    // The descriptions typed in the list, and the cards kept pending until now.
    rt::Transaction transaction;
    // A failed submit skips the commit, and either failure rolls the whole batch back. The error
    // text is read before the rollback.
    if (!m_model->submitAll() || !transaction.commit()) {
        const QString error = m_model->lastError().text();
        transaction.rollback();
        rt::alert(
            m_texts.storeFailed + QLatin1Char('\n') + error, rt::MB_OK | rt::MB_ICONEXCLAMATION, m_texts.errorTitle);
    }
}

void NewCardScreen::liftFilter(bool lifted)
{
    // The check box itself is not touched, so its state is still there to return to.
    m_filter->setOnlyUsed(!lifted && m_onlyUsed->isChecked());
}

void NewCardScreen::selectRow(int row)
{
    // In an empty list the last row is -1 too, so the second test returns without touching the
    // grid.
    if (row < 0)
        row = m_filter->rowCount() - 1;
    if (row < 0)
        return;
    m_grid->selectRow(row);
    m_grid->scrollTo(m_filter->index(row, 0));
}

bool NewCardScreen::takeCard(const QString& number, bool fromZero)
{
    // Both places are searched because a pending row is in the list but not yet in the stock;
    // without the second test a card presented twice before closing would be added twice.
    if (cardInStock(number) || m_model->rowOf(number) >= 0)
        return false;
    if (m_commit == Commit::AtClosing) {
        // The card stays a pending row of the list until the screen closes.
        rt::EngineError error;
        // The numbering comes first: when it fails, no pending row is added.
        if (!shell::zidongbianhao(QStringLiteral("card"), nullptr, &error, fromZero ? 0 : 1)
            || !m_model->addPending(number)) {
            m_status->setText(m_texts.notStored.arg(number));
            return false;
        }
        rt::prompter().beep();
        selectRow(0);
        return true;
    }
    m_model->submitAll(); // the pending descriptions go with the new card
    rt::EngineError error;
    if (!appendCard(number, &error)) {
        // Reading goes on; the card stays out of the stock and can be presented again.
        m_status->setText(m_texts.notStored.arg(number));
        return false;
    }
    rt::prompter().beep();
    m_model->reload();
    // The row is looked up by number after the reload and mapped to the filtered list. A row that
    // the filter hides maps to -1, for which selectRow() takes the last row.
    selectRow(m_filter->mapFromSource(m_model->index(m_model->rowOf(number), 0)).row());
    return true;
}

void NewCardScreen::runReading(CardReading& reading, QPushButton* button, bool portMessageWhenRefused)
{
    switch (reading.start()) {
    case CardReading::Start::PortFailed:
        rt::alert(m_texts.portFailed, rt::MB_OK | rt::MB_ICONEXCLAMATION, m_texts.errorTitle);
        return;
    case CardReading::Start::Refused:
        if (portMessageWhenRefused)
            rt::alert(m_texts.portFailed, rt::MB_OK | rt::MB_ICONEXCLAMATION, m_texts.errorTitle);
        return;
    case CardReading::Start::Started:
        break;
    }
    button->setEnabled(false);
    m_status->setText(m_texts.reading);
    m_reading = true;
    m_escape = false;
    // Rows are shown whatever their in-use flag, so a card just added can be selected.
    liftFilter(true);
    selectRow(0);

    // Installed on the application, so keys and clicks meant for other windows of the program are
    // caught as well.
    qApp->installEventFilter(this);
    for (;;) {
        // Waits up to 100 ms between two polls while painting and timers go on; Esc or a mouse
        // press ends the wait early.
        waitForKey(100);
        if (m_escape) {
            // Taken off before the alert, because the filter would swallow the keys and clicks
            // needed to dismiss it.
            qApp->removeEventFilter(this);
            reading.interrupt();
            rt::alert(m_texts.interrupted, rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral(" 提示"));
            break;
        }
        if (const std::optional<QString> number = reading.readOnce()) {
            m_cardNo->setText(*number);
            takeCard(*number);
        }
    }
    // Reached only after a successful start; the early returns above leave without finish().
    reading.finish();

    m_reading = false;
    m_status->clear();
    m_cardNo->clear();
    button->setEnabled(true);
    liftFilter(false);
    selectRow(0);
}

void NewCardScreen::waitForKey(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // The loop lives on the stack, so m_wait is set only while exec() runs and the event filter
    // tests it before use. The loop is also the timer's context, so a timer still pending after an
    // early end is dropped with it.
    m_wait = &loop;
    loop.exec();
    m_wait = nullptr;
}

bool NewCardScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_reading)
        return QWidget::eventFilter(watched, event);
    // While reading, only Esc is taken; a click only ends the wait.
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_escape = true;
            if (m_wait)
                m_wait->quit();
        }
        // The other keys are swallowed as well, so no button or shortcut acts in the middle of a
        // reading.
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseButtonPress:
        if (m_wait)
            m_wait->quit();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void NewCardScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        showCaptionInStatusBar(this);
    QWidget::changeEvent(event);
}

void NewCardScreen::closeEvent(QCloseEvent* event)
{
    // A close is refused during a reading, because runReading() is still on the stack and uses
    // this screen; the operator has to press Esc first.
    if (m_reading) {
        event->ignore();
        return;
    }
    finishScreen();
    QWidget::closeEvent(event);
}

} // namespace cards
