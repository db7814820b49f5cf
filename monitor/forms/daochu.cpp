#include "monitor/forms/daochu.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjprogress.h"
#include "platform/tormic/mjgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace monitor {

namespace {

const QString kInfo = QStringLiteral("信息");

// Names the characters the file cannot hold, with their lines: the operator goes on or stops.
bool keepLost(const rt::LostCharacters& lost)
{
    if (lost.isEmpty())
        return true;
    const QString text = QStringLiteral("下列字元無法存入檔案的字碼頁，將寫成「?」﹕\n")
        + lost.listed(5, QStringLiteral("「%1」（第 %2 行）"), QStringLiteral("、"), QStringLiteral("﹐另有 %1 個字元"))
        + QStringLiteral("。\n是否仍要導出﹖");
    return rt::prompter().messageBox(
               text, rt::MB_YESNO + rt::MB_ICONQUESTION + rt::MB_DEFBUTTON2, QStringLiteral("提示"))
        == rt::ID_YES;
}

QDateEdit* datePicker(const QString& name, const QDate& date, QWidget* parent)
{
    auto* box = new QDateEdit(date, parent);
    box->setObjectName(name);
    box->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    box->setCalendarPopup(true);
    return box;
}

} // namespace

FrmDaochu::FrmDaochu(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("導出原始數據"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    auto* columns = new QGroupBox(QStringLiteral("選擇導出欄位"), this);
    auto* columnGrid = new QGridLayout(columns);
    const QStringList captions = exportCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto* box = new QCheckBox(captions.at(i), columns);
        box->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        columnGrid->addWidget(box, i / 2, i % 2);
        m_columns << box;
    }
    top->addWidget(columns);

    auto* right = new QVBoxLayout;
    top->addLayout(right);
    auto* dates = new QGroupBox(QStringLiteral("選擇打卡起止日期"), this);
    auto* dateGrid = new QGridLayout(dates);
    const QDate today = rt::clock().now().date();
    m_from = datePicker(QStringLiteral("Olecontrol1"), today, dates);
    m_to = datePicker(QStringLiteral("Olecontrol2"), today, dates);
    dateGrid->addWidget(new QLabel(QStringLiteral("開始日期﹕"), dates), 0, 0);
    dateGrid->addWidget(m_from, 0, 1);
    dateGrid->addWidget(new QLabel(QStringLiteral("結束日期﹕"), dates), 1, 0);
    dateGrid->addWidget(m_to, 1, 1);
    right->addWidget(dates);

    auto* formats = new QGroupBox(QStringLiteral("導出類型"), this);
    formats->setObjectName(QStringLiteral("Optiongroup1"));
    auto* formatBox = new QVBoxLayout(formats);
    const QStringList formatNames { QStringLiteral("文本文件(TXT)"), QStringLiteral("Excel(XLS)"),
        QStringLiteral("網頁(HTML)") };
    for (int i = 0; i < formatNames.size(); ++i) {
        auto* option = new QRadioButton(formatNames.at(i), formats);
        option->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        formatBox->addWidget(option);
        m_formats << option;
        connect(option, &QRadioButton::toggled, this, &FrmDaochu::formatChanged);
    }
    right->addWidget(formats);

    auto* textOptions = new QGridLayout;
    textOptions->addWidget(new QLabel(QStringLiteral("域分隔符﹕"), this), 0, 0);
    m_separator = new QComboBox(this);
    m_separator->setObjectName(QStringLiteral("Combo1"));
    m_separator->setEditable(true);
    m_separator->addItems({ QStringLiteral("固定"), QStringLiteral("{Tab}"), QStringLiteral("{空格}") });
    m_separator->setCurrentIndex(0);
    textOptions->addWidget(m_separator, 0, 1);
    textOptions->addWidget(new QLabel(QStringLiteral("文本份隔符﹕"), this), 1, 0);
    m_qualifier = new QLineEdit(this);
    m_qualifier->setObjectName(QStringLiteral("Text1"));
    m_qualifier->setMaxLength(1);
    textOptions->addWidget(m_qualifier, 1, 1);
    m_header = new QCheckBox(QStringLiteral("包括標頭"), this);
    m_header->setObjectName(QStringLiteral("Check9"));
    textOptions->addWidget(m_header, 2, 0, 1, 2);
    right->addLayout(textOptions);

    auto* chosenRow = new QHBoxLayout;
    chosenRow->addWidget(new QLabel(QStringLiteral("選定欄位﹕"), this));
    m_chosen = new QLabel(this);
    m_chosen->setObjectName(QStringLiteral("Label1"));
    chosenRow->addWidget(m_chosen, 1);
    layout->addLayout(chosenRow);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);

    m_progress = new tormic::MjProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Mjprogressbar1"));
    m_progress->setVisible(false);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* load = new QPushButton(QStringLiteral("開啟數據"), this);
    load->setObjectName(QStringLiteral("Command2"));
    auto* write = new QPushButton(QStringLiteral("導出"), this);
    write->setObjectName(QStringLiteral("Command1"));
    load->setAutoDefault(false);
    write->setAutoDefault(false);
    buttons->addWidget(load);
    buttons->addWidget(write);
    layout->addLayout(buttons);

    // Opening: the saved choice, its boxes ticked without counting as a choice.
    m_choice = savedColumnChoice();
    m_chosen->setText(m_choice.list);
    for (QCheckBox* box : m_columns) {
        box->setChecked(m_choice.list.contains(box->text()));
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) { columnToggled(box, on); });
    }
    m_formats.first()->setChecked(true);

    connect(load, &QPushButton::clicked, this, &FrmDaochu::load);
    connect(write, &QPushButton::clicked, this, &FrmDaochu::exportRows);
}


void FrmDaochu::columnToggled(QCheckBox* box, bool ticked)
{
    if (ticked)
        m_choice.tick(box->text());
    else
        m_choice.untick(box->text());
    m_chosen->setText(m_choice.list);
}

int FrmDaochu::format() const
{
    for (int i = 0; i < m_formats.size(); ++i) {
        if (m_formats.at(i)->isChecked())
            return i + 1;
    }
    return 1;
}

void FrmDaochu::formatChanged()
{
    const bool text = format() == 1;
    m_separator->setEnabled(text);
    m_qualifier->setEnabled(text);
}

void FrmDaochu::load()
{
    saveColumnChoice(m_choice);
    if (m_choice.list.isEmpty()) {
        m_grid->clear();
        m_grid->setColumnCount(0);
        m_grid->setRowCount(0);
        rt::alert(QStringLiteral("請選擇導出欄位﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, kInfo);
        return;
    }
    m_rows = loadSwipeRows(m_from->date(), m_to->date());
    const QStringList columns = m_choice.columns();
    m_grid->clear();
    m_grid->setColumnCount(int(columns.size()));
    m_grid->setHorizontalHeaderLabels(columns);
    m_grid->setRowCount(m_rows.count());
    for (int c = 0; c < columns.size(); ++c) {
        for (int r = 0; r < m_rows.count(); ++r) {
            auto* item = new QTableWidgetItem(m_rows.value(r, columns.at(c)));
            item->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(r, c, item);
        }
    }
    tormic::fitColumns(m_grid, QList<int>(columns.size(), 72));
}

void FrmDaochu::exportRows()
{
    if (!m_rows.loaded) {
        rt::alert(QStringLiteral("請開啟數據﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, kInfo);
        return;
    }
    const int kind = format();
    // The columns of the grid as it was loaded: the file holds what the operator saw.
    ExportWrite how;
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        if (QTableWidgetItem* h = m_grid->horizontalHeaderItem(c))
            how.columns << h->text().trimmed();
    }
    how.header = m_header->isChecked();
    if (kind != 3 && !keepLost(lostCharacters(m_rows, how)))
        return;
    const QString filter = kind == 1 ? QStringLiteral("文本文件(*.txt)")
        : kind == 2                  ? QStringLiteral("Excel(*.xls)")
                                     : QStringLiteral("網頁(*.html *.htm)");
    const QString path = rt::prompter().putFile(
        QStringLiteral("保存文件"), QString(), filter, { QStringLiteral("文件:"), QStringLiteral("保存") });
    if (path.isEmpty())
        return;
    if (QFile::exists(path)) {
        rt::prompter().beep();
        const int answer = rt::prompter().messageBox(
            QStringLiteral("在當前位置發現已經存在名為\"%1\"的文件。您希望將該文件替換掉嗎﹖").arg(path),
            rt::MB_YESNO + rt::MB_ICONINFORMATION + rt::MB_DEFBUTTON2, QStringLiteral("提示"));
        // Yes replaces the file only once the new one is complete: until then it stays as it was.
        if (answer != rt::ID_YES)
            return;
    }

    how.separator = separatorOf(m_separator->currentText());
    how.qualifier = m_qualifier->text();
    how.progress = [this](int line) { m_progress->Update(line); };
    m_progress->lblTitle->setText(QStringLiteral("正在導出數據..."));
    m_progress->setVisible(true);
    m_progress->ReSet(m_rows.count());
    QString error;
    const bool written = kind == 1 ? writeTextExport(path, m_rows, how, &error)
        : kind == 2                ? writeSpreadsheetExport(path, m_rows, how, &error)
                                   : writeHtmlExport(path, m_rows, how, &error);
    if (written)
        m_progress->lblTitle->setText(QStringLiteral("導出數據完成﹗"));
    m_progress->Complete();
    m_progress->setVisible(false);
    if (!written) {
        rt::alert(QStringLiteral("無法寫入文件 %1﹕%2").arg(path, error), rt::MB_OK + rt::MB_ICONSTOP,
            QStringLiteral("錯誤"));
    }
}

} // namespace monitor
