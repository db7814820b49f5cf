#pragma once

#include "platform/runtime/database.h"
#include "shell/lookups.h"

#include <QList>
#include <QString>

namespace shell {

// Width of `department.部门名称` in bytes of the code page.
inline constexpr int kDepartmentNameBytes = 18;
// The parent key of a top-level department.
inline const QString kTopParent = QStringLiteral("0_");

struct DepartmentRow {
    QString key; // 部门编号: a number followed by "_"
    QString parent; // 上级编号: the parent's key, "0_" for a top-level department
    QString name; // 部门名称
    bool operator==(const DepartmentRow&) const = default;
};

// The key after `key`: its number plus 1, followed by "_" ("7_" gives "8_").
QString keyAfter(const QString& key);

// The rows of `department` in stored order, trimmed.
QList<DepartmentRow> readDepartments(rt::EngineError* error = nullptr);

// The departments in stored order as a list box offers them: name and key, as stored.
QList<NamedCode> departmentChoices();

// Replaces the whole content of `department` by `rows`, in their order, names
// cut to the field's width. One transaction: on failure the table is as it was.
bool saveDepartments(const QList<DepartmentRow>& rows, rt::EngineError* error = nullptr);

// The working copy of the department tree: nodes in creation order, each a
// key, a text and a parent key, and the key the next new node receives.
class DepartmentTree {
public:
    struct Node {
        QString key;
        QString parent; // empty for a top-level node
        QString text;
    };

    // Fills the tree from rows in stored order: a row under "0_" is a top-level
    // node; any other becomes a child of its parent's node (a row whose parent
    // is not in the tree stands at the top, so that no row is lost). The next
    // key is one more than the number of the last row read.
    void load(const QList<DepartmentRow>& rows);

    // Hands out the next key and advances it; never a key a node of the tree holds.
    QString newKey();
    QString nextKey() const { return m_nextKey; }

    // Adds a node after the existing nodes and gives its key.
    QString addTop(const QString& text);
    QString addChild(const QString& parentKey, const QString& text); // empty when the parent is missing
    bool rename(const QString& key, const QString& text);
    // Removes the node and all of its descendants.
    void remove(const QString& key);

    const QList<Node>& nodes() const { return m_nodes; }
    int indexOf(const QString& key) const;
    // The children of a node (empty key: the top-level nodes), in node order.
    QStringList children(const QString& parentKey) const;
    // The rows a save writes: every node in node order, parents before children.
    QList<DepartmentRow> rows() const;

private:
    QList<Node> m_nodes;
    QString m_nextKey = QStringLiteral("1_");
};

} // namespace shell
