/*
 * Drives the function help window as a user would, choosing entries in its combo box and reading
 * the labels and formula field back, then comparing them with fixed texts or with functionHelp().
 * Each test builds its own window, so no choice carries over.
 */
#include "payroll/forms/xiangdao.h"
#include "payroll/formula.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace payroll;
using namespace payroll::forms;

class TstXiangdao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnIif();
    void choosingShowsTheFunction();
    void onlyCloseLeaves();

private:
    // Widgets are found by object name, so renaming lblFormat or txtFormula in the form breaks
    // these tests even if the window looks the same.
    static QString shownFormat(const FrmXiangdao& w) { return w.findChild<QLabel*>("lblFormat")->text(); }
    static QString shownFormula(const FrmXiangdao& w) { return w.findChild<QLineEdit*>("txtFormula")->text(); }
};

void TstXiangdao::opensOnIif()
{
    FrmXiangdao w;
    QCOMPARE(w.windowTitle(), QStringLiteral("函数应用说明"));
    auto* combo = w.findChild<QComboBox*>("Combo1");
    QVERIFY(combo);
    QCOMPARE(combo->count(), 15);
    QCOMPARE(combo->currentText(), QStringLiteral("iif"));
    QVERIFY(!combo->isEditable());
    // These texts must be there before anything is chosen, so the window has to fill them itself
    // on opening.
    QCOMPARE(shownFormat(w), QStringLiteral("iif(逻辑表达式, 表达式1, 表达式2)"));
    QCOMPARE(shownFormula(w),
        QStringLiteral("iif(学历=\"本科\", 2000, iif(学历=\"大专\", 1500, iif(学历=\"中专\", 1000, 800)))"));
    QVERIFY(w.findChild<QLabel*>("lblMeaning")->text().contains(QStringLiteral(".T.（真）")));
    QVERIFY(w.findChild<QLabel*>("lblExample")->text().contains(QStringLiteral("800")));
    QVERIFY(w.findChild<QLineEdit*>("txtFormula")->isReadOnly());
}

void TstXiangdao::choosingShowsTheFunction()
{
    FrmXiangdao w;
    auto* combo = w.findChild<QComboBox*>("Combo1");
    const QString iifMeaning = w.findChild<QLabel*>("lblMeaning")->text();
    combo->setCurrentIndex(combo->findText(QStringLiteral("mod")));
    QCOMPARE(shownFormat(w), QStringLiteral("mod(数字1, 数字2)"));
    QCOMPARE(shownFormula(w), QStringLiteral("mod(36, 10)"));
    QVERIFY(w.findChild<QLabel*>("lblExample")->text().contains(QStringLiteral("6")));
    // Each of the fifteen shows its own texts.
    for (int i = 0; i < combo->count(); ++i) {
        // Combo row i must match entry i of functionHelp(), so sorting either one alone breaks
        // this.
        combo->setCurrentIndex(i);
        QCOMPARE(shownFormula(w), functionHelp().at(i).formula);
        QCOMPARE(shownFormat(w), functionHelp().at(i).format);
    }
    // Going back to the first entry shows that its texts are restored in full.
    combo->setCurrentIndex(0);
    QCOMPARE(w.findChild<QLabel*>("lblMeaning")->text(), iifMeaning);
    QCOMPARE(shownFormula(w), functionHelp().at(0).formula);
}

void TstXiangdao::onlyCloseLeaves()
{
    FrmXiangdao w;
    // With no title bar buttons and Escape ignored, cmdClose is the way out tested here.
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMinMaxButtonsHint));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A plain QDialog closes on Escape, so the form has to suppress that.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    w.findChild<QPushButton*>("cmdClose")->click();
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(TstXiangdao)
#include "tst_xiangdao.moc"
