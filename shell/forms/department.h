#pragma once

#include "platform/runtime/database.h"
#include "shell/departments.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell::forms {

// `department`: the department tree, written back whole on "保存".
class FrmDepartment : public QDialog {
    Q_OBJECT
public:
    explicit FrmDepartment(QWidget* parent = nullptr);
    ~FrmDepartment() override;
    // Takes `department` for exclusive use and fills the tree; false (the screen
    // stays closed) when the table is in use elsewhere.
    bool Init();

    const DepartmentTree& tree() const { return m_tree; }
    QTreeWidgetItem* itemOf(const QString& key) const;

    // The screen's procedures.
    QString newkey() { return m_tree.newKey(); }
    void checkbuttons();
    void refreshcombo();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillTree();
    void addParent();
    void addChild();
    void removeNode();
    void save();
    void itemRenamed(QTreeWidgetItem* item);
    void selectKey(const QString& key);
    QString selectedKey() const;

    std::unique_ptr<rt::TableUse> m_use;
    DepartmentTree m_tree;
    QTreeWidget* m_view;
    QComboBox* m_combo;
    QPushButton* m_addChild;
    QPushButton* m_delete;
    bool m_filling = false;
};

} // namespace shell::forms
