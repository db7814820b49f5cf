/*
 * Runs the import of persons from one modal dialog: a path, typed or picked, goes to
 * importPersons(), and both its running count and its outcome are shown in a single read-only
 * status line. The import is called straight from the button's slot, so the window repaints only
 * when the progress callback lets it. No ending of the import closes the dialog, so the result
 * stays readable and another file can follow.
 */
#include "shell/forms/importcust.h"

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "shell/forms/peoplewidgets.h"
#include "shell/import.h"
#include "shell/numbering.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell::forms {

namespace {
// Stands in the status line from the start, until the first count or result overwrites it.
const QString kFormat = QStringLiteral("數据格式：張三  A00001（兩列間的分隔符為{Tab}）");

// The lines passed over, counted and named (the first few) for the status box.
QString skippedText(const QList<int>& lines)
{
    // An empty text lets runImport() append the result without asking whether lines were skipped.
    if (lines.isEmpty())
        return QString();
    constexpr int kNamed = 5;
    QStringList named;
    for (int i = 0; i < lines.size() && i < kNamed; ++i)
        named << QString::number(lines.at(i));
    return QStringLiteral("  跳過條數﹕ %1（第 %2%3 行）")
        .arg(lines.size())
        .arg(named.join(QStringLiteral("、")), lines.size() > kNamed ? QStringLiteral("…") : QString());
}
} // namespace

FrmImportcust::FrmImportcust(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmImportcust"));
    setWindowTitle(QStringLiteral("人員數據匯入"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    useTraditionalFont(this);

    auto* label = new QLabel(QStringLiteral("來源:"), this);
    label->setObjectName(QStringLiteral("lblSource"));
    m_source = new QLineEdit(this);
    m_source->setObjectName(QStringLiteral("txtSource"));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    browse->setFixedWidth(32);
    m_status = new QLineEdit(kFormat, this);
    m_status->setObjectName(QStringLiteral("txtStatus"));
    m_status->setReadOnly(true);
    m_status->setFocusPolicy(Qt::NoFocus);
    m_ok = new QPushButton(QStringLiteral("確定"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    // The path starts empty, and textChanged has not fired yet, so the button must be switched off
    // by hand here.
    m_ok->setEnabled(false);
    auto* sample = new QPushButton(QStringLiteral("創建示例文件"), this);
    sample->setObjectName(QStringLiteral("cmdSample"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* source = new QHBoxLayout;
    source->addWidget(label);
    source->addWidget(m_source, 1);
    source->addWidget(browse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sample);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(source);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    resize(460, 130);

    // The numbering's public text lives while the screen is open.
    gcYhbh().clear();
    // Only emptiness is tested; whether the file exists comes out in importPersons(), as
    // ImportOutcome::Missing.
    connect(m_source, &QLineEdit::textChanged, this, [this](const QString& t) { m_ok->setEnabled(!t.isEmpty()); });
    connect(browse, &QPushButton::clicked, this, &FrmImportcust::browse);
    connect(m_ok, &QPushButton::clicked, this, &FrmImportcust::runImport);
    connect(sample, &QPushButton::clicked, this, &FrmImportcust::writeSample);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

FrmImportcust::~FrmImportcust()
{
    gcYhbh().clear();
}

// Setting the text fires textChanged, so a picked file enables m_ok and an empty answer disables
// it, with no extra code here.
void FrmImportcust::browse()
{
    // Cancelling leaves an empty path, as the operator then sees.
    m_source->setText(rt::prompter().getFile(QStringLiteral("打開"), QStringLiteral("文本文件 (*.txt)"), QString(),
        { QStringLiteral("導入:"), QStringLiteral("確定") }));
}

void FrmImportcust::runImport()
{
    const QString path = m_source->text();
    // The count is drawn a few times a second, so that drawing never costs
    // the import its speed.
    QElapsedTimer drawn;
    drawn.start();
    const ImportOutcome out = importPersons(path, [this, &drawn](int added) {
        // The first person is drawn at once, then at most one count per 100 ms. The last count may
        // therefore never be drawn here, which is why the total is written again after the import.
        if (added == 1 || drawn.elapsed() >= 100) {
            m_status->setText(QStringLiteral("導入條數﹕") + QString::number(added));
            // Lets the status line repaint during the import, but holds back clicks and keys, so
            // the operator cannot start a second import inside this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            drawn.restart();
        }
    });
    switch (out.status) {
    case ImportOutcome::Missing:
        rt::alert(QStringLiteral("文件不存在﹗"), rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    case ImportOutcome::CannotOpen:
        rt::alert(QStringLiteral("文件格式無效﹗"), rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    case ImportOutcome::WriteFailed:
    case ImportOutcome::Done:
        break;
    }
    // Built once for both endings below, since lines may have been skipped before a write failed
    // as well.
    const QString skipped = skippedText(out.skipped);
    if (out.status == ImportOutcome::WriteFailed) {
        // The rows before the failing line stay; the text says how many there are.
        m_status->setText(QStringLiteral("已導入數據條數﹕ ") + QString::number(out.added) + skipped);
        const QString what = out.failedLine > 0 ? QStringLiteral("第 %1 行數據無法寫入﹗").arg(out.failedLine)
                                                : QStringLiteral("數據無法寫入﹗");
        rt::alert(what + QStringLiteral("\n") + out.error.text, rt::MB_ICONSTOP, QStringLiteral("錯誤"));
        return;
    }
    m_status->setText(
        QStringLiteral("已導入數據條數﹕ ") + QString::number(out.added) + QStringLiteral(" 完成﹗") + skipped);
}

// The notice offers OK alone and its answer is not read: the file is written as soon as the notice
// closes.
void FrmImportcust::writeSample()
{
    const QString path = samplePath();
    rt::prompter().messageBox(QStringLiteral("系統將創建示例文件：\"") + path + QStringLiteral("\" ！"),
        rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
    QString error;
    if (!writeSampleFile(path, &error))
        rt::alert(QStringLiteral("示例文件無法寫入﹗\n") + error, rt::MB_ICONSTOP, QStringLiteral("錯誤"));
}

} // namespace shell::forms
