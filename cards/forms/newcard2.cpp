#include "cards/forms/newcard2.h"

#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/prompter.h"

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
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace cards {

namespace {
const QString kPortFailed = QStringLiteral("打開端口錯誤﹗");
} // namespace

CardStockModel::CardStockModel(QObject* parent, bool simplified) : QSqlTableModel(parent, rt::Database::db())
{
    setTable(QStringLiteral("card"));
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    setSort(fieldIndex(QStringLiteral("序号")), Qt::AscendingOrder);
    const QStringList fields { QStringLiteral("序号"), QStringLiteral("卡编号"), QStringLiteral("卡描述"),
        QStringLiteral("使用标记"), QStringLiteral("注册时间"), QStringLiteral("注销时间") };
    const QStringList headers = simplified
        ? QStringList { QStringLiteral("序号"), QStringLiteral("卡编号"), QStringLiteral("卡描述"), QStringLiteral("使用标记"),
              QStringLiteral("注册时间"), QStringLiteral("注销时间") }
        : QStringList { QStringLiteral("序號"), QStringLiteral("卡號"), QStringLiteral("卡描述"), QStringLiteral("使用標記"),
              QStringLiteral("註冊時間"), QStringLiteral("註銷時間") };
    for (int i = 0; i < fields.size(); ++i)
        setHeaderData(fieldIndex(fields.at(i)), Qt::Horizontal, headers.at(i));
    m_description = fieldIndex(QStringLiteral("卡描述"));
    m_used = fieldIndex(QStringLiteral("使用标记"));
    select();
}

Qt::ItemFlags CardStockModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QSqlTableModel::flags(index);
    if (index.column() != m_description)
        f &= ~Qt::ItemIsEditable;
    if (index.column() == m_used)
        f &= ~Qt::ItemIsUserCheckable;
    return f;
}

QVariant CardStockModel::data(const QModelIndex& index, int role) const
{
    if (index.column() == m_used) {
        if (role == Qt::CheckStateRole)
            return QSqlTableModel::data(index, Qt::EditRole).toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return QStringLiteral("使用");
    }
    return QSqlTableModel::data(index, role);
}

void CardStockModel::reload(bool onlyUsed)
{
    // Rereading drops pending edits, so the typed descriptions are stored first.
    submitAll();
    setFilter(onlyUsed ? QStringLiteral("\"使用标记\" <> 0") : QString());
    select();
    while (canFetchMore())
        fetchMore();
}

void CardStockModel::showOnlyUsed(bool only)
{
    m_onlyUsed = only;
    reload(only);
}

int CardStockModel::rowOf(const QString& number) const
{
    const int column = fieldIndex(QStringLiteral("卡编号"));
    for (int row = 0; row < rowCount(); ++row)
        if (QSqlTableModel::data(index(row, column)).toString() == number)
            return row;
    return -1;
}

FrmNewcard2::FrmNewcard2(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmNewcard2"));
    setWindowTitle(QStringLiteral("新卡初始化"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    auto* cardLabel = new QLabel(QStringLiteral("卡編號"), this);
    m_cardNo = new QLineEdit(this);
    m_cardNo->setObjectName(QStringLiteral("txtCardNo"));
    m_cardNo->setReadOnly(true);
    for (int i = 0; i < 3; ++i) {
        m_read[i] = new QPushButton(QStringLiteral("開始讀卡(&I)"), this);
        m_read[i]->setObjectName(QStringLiteral("cmdReadCard%1").arg(i + 1));
        m_read[i]->setVisible(false);
        m_read[i]->setEnabled(false);
        const int readType = i + 1;
        connect(m_read[i], &QPushButton::clicked, this, [this, readType] { read(readType); });
    }

    auto* listBox = new QGroupBox(QStringLiteral(" 可用卡瀏覽"), this);
    auto* listLayout = new QVBoxLayout(listBox);
    m_model = new CardStockModel(this);
    m_grid = new QTableView(listBox);
    m_grid->setObjectName(QStringLiteral("grdCard"));
    m_grid->setModel(m_model);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString name = m_model->record().fieldName(c);
        static const QStringList shown { QStringLiteral("序号"), QStringLiteral("卡编号"), QStringLiteral("卡描述"),
            QStringLiteral("使用标记"), QStringLiteral("注册时间"), QStringLiteral("注销时间") };
        m_grid->setColumnHidden(c, !shown.contains(name));
    }
    m_grid->horizontalHeader()->setStretchLastSection(true);
    listLayout->addWidget(m_grid);
    m_onlyUsed = new QCheckBox(QStringLiteral("只顯示已使用的卡號"), this);
    m_onlyUsed->setObjectName(QStringLiteral("chkOnlyUsed"));
    connect(m_onlyUsed, &QCheckBox::toggled, this, [this](bool on) {
        m_model->showOnlyUsed(on);
        m_grid->selectRow(0);
    });

    auto* top = new QHBoxLayout;
    top->addWidget(cardLabel);
    top->addWidget(m_cardNo);
    for (QPushButton* b : m_read)
        top->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addLayout(top);
    layout->addWidget(listBox, 1);
    layout->addWidget(m_onlyUsed);

    // The settings of this opening: the reader controller's `set` row, the
    // device port, the device kind; then the opening step of every device screen.
    m_values.readDefaultController();
    m_readType = rt::iniText(QStringLiteral("Defaults"), QStringLiteral("ReadType"), 1);
    if (m_readType == QLatin1String("1")) {
        m_read[0]->setVisible(true);
        m_read[0]->setEnabled(true);
    } else if (m_readType == QLatin1String("2") || m_readType == QLatin1String("3")) {
        m_issuerBound = m_issuer.bind();
        QPushButton* button = m_read[m_readType == QLatin1String("2") ? 1 : 2];
        button->setVisible(true);
        button->setEnabled(true);
        if (!m_issuerBound)
            rt::alert(QStringLiteral("發卡器程序庫無法載入﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
    }
    m_values.open();
    m_grid->selectRow(0);
}

FrmNewcard2::~FrmNewcard2()
{
    finishScreen();
}

void FrmNewcard2::finishScreen()
{
    if (m_finished)
        return;
    m_finished = true;
    m_cardIssue.release();
    m_model->submitAll(); // the descriptions typed in the list
    // The issuer's operations were bound under their own aliases; the controller
    // library's bindings were never replaced, so every later exchange reaches it.
    m_issuer.release();
}

void FrmNewcard2::read(int readType)
{
    if (m_reading)
        return;
    if (readType == 1) {
        ControllerReading reading(m_values.defaultController(), m_values.gnBaudRate);
        run(reading);
    } else {
        IssuerReading reading(m_issuer, readType == 3 ? 1 : 9, m_values.gnPort);
        run(reading);
    }
}

void FrmNewcard2::run(CardReading& reading)
{
    switch (reading.start()) {
    case CardReading::Start::PortFailed:
        rt::alert(kPortFailed, rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    case CardReading::Start::Refused:
        return;
    case CardReading::Start::Started:
        break;
    }
    QPushButton* button = m_read[0];
    for (QPushButton* b : m_read)
        if (b->isVisible())
            button = b;
    button->setEnabled(false);
    m_status->setText(QStringLiteral("按<ESC>鍵中斷!"));
    m_reading = true;
    m_escape = false;
    m_model->reload(false);
    m_grid->selectRow(0);

    qApp->installEventFilter(this);
    for (;;) {
        waitForKey(100);
        if (m_escape) {
            qApp->removeEventFilter(this);
            reading.interrupt();
            rt::alert(QStringLiteral("用戶按鍵中斷!"), rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral(" 提示"));
            break;
        }
        if (const std::optional<QString> number = reading.readOnce()) {
            m_cardNo->setText(*number);
            take(*number);
        }
    }
    reading.finish();

    m_reading = false;
    m_status->clear();
    m_cardNo->clear();
    button->setEnabled(true);
    m_model->reload(m_model->onlyUsed());
    m_grid->selectRow(0);
}

void FrmNewcard2::take(const QString& number)
{
    if (cardInStock(number))
        return;
    m_model->submitAll(); // the pending descriptions go with the new card
    rt::EngineError error;
    if (!appendCard(number, &error)) {
        // Reading goes on; the card stays out of the stock and can be presented again.
        m_status->setText(QStringLiteral("卡號 %1 未能保存﹗").arg(number));
        return;
    }
    rt::prompter().beep();
    m_model->reload(false);
    const int row = m_model->rowOf(number);
    m_grid->selectRow(row);
    m_grid->scrollTo(m_model->index(row, 0));
}

void FrmNewcard2::waitForKey(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    m_wait = &loop;
    loop.exec();
    m_wait = nullptr;
}

bool FrmNewcard2::eventFilter(QObject* watched, QEvent* event)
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

void FrmNewcard2::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        showCaptionInStatusBar(this);
    QWidget::changeEvent(event);
}

void FrmNewcard2::closeEvent(QCloseEvent* event)
{
    if (m_reading) {
        event->ignore();
        return;
    }
    finishScreen();
    QWidget::closeEvent(event);
}

} // namespace cards
