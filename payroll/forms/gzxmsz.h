#pragma once

#include "payroll/salary.h"

#include <QDialog>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace payroll::forms {

// The salary-item dialog "工资项目设置": the items with their types, widths,
// decimals and roles on the first page, their formulas on the second. Every
// edit stays in the working copy until 确定 stores it; 取消 drops it. 确定 and
// 取消 are the only ways out.
class FrmGzxmsz : public QDialog {
    Q_OBJECT
public:
    explicit FrmGzxmsz(QWidget* parent = nullptr);
    ~FrmGzxmsz() override;

    // Puts `text` at the cursor of the formula box, in place of any selection,
    // and gives the box the focus again.
    void inserttext(const QString& text);

    const SalaryDraft& draft() const { return *m_draft; }
    // True once 确定 stored items that differ from those the dialog opened with.
    bool changedItems() const { return m_changed; }
    // The row of the working copy current on the item page.
    int currentRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildItemPage();
    QWidget* buildFormulaPage();
    void fillGrid();
    void fillRow(int row);
    void editName(int row);
    void addItem();
    void removeItem();
    void suggest(int index);
    void pageChanged(int index);
    bool prepareFormulaPage();
    void fillFormulaLists();
    void fillPersonnel();
    void selectFormula(int listRow);
    void showAddList();
    void addFormulaRow(int index);
    void removeFormula();
    void confirmFormula();
    void flipOperators();
    void confirm();
    int formulaListRow() const; // the working-copy row selected in the formula list, or -1
    void badName(int row);

    std::unique_ptr<SalaryDraft> m_draft;
    QTabWidget* m_pages = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QComboBox* m_suggest = nullptr;
    QListWidget* m_formulas = nullptr;
    QList<int> m_formulaRows; // the working-copy row of each entry of m_formulas
    QComboBox* m_withoutFormula = nullptr;
    QList<int> m_withoutRows;
    QLineEdit* m_edit = nullptr;
    QList<QPushButton*> m_operators;
    QListWidget* m_items = nullptr;
    QListWidget* m_kaoqin = nullptr;
    QButtonGroup* m_personnelChoice = nullptr;
    QListWidget* m_personnel = nullptr;
    QComboBox* m_functions = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_filling = false;
    bool m_changed = false;
};

} // namespace payroll::forms
