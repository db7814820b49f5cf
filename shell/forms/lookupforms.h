#pragma once

#include "shell/lookups.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace shell::forms {

// The editor of one lookup list: the list, one edit box, "新增" and "刪除".
// Leaving the edit box commits the edit.
class FrmLookupList : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool lerror MEMBER m_lerror)
public:
    FrmLookupList(const LookupDef& def, QWidget* parent);
    bool Init();
    // The edit box was left: commits the current row (the steps of the editor).
    void commitEdit();
    qint64 currentRecno() const { return m_current; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relist();
    void showCurrent();
    void addNew();
    void deleteCurrent();
    void picked();

    LookupDef m_def;
    LookupList m_list;
    QListWidget* m_view;
    QLineEdit* m_edit;
    QPushButton* m_delete;
    qint64 m_current = 0; // record number of the current row; 0 for a new, pending row
    bool m_pending = false;
    bool m_lerror = false;
};

class FrmXueli : public FrmLookupList {
    Q_OBJECT
public:
    explicit FrmXueli(QWidget* parent = nullptr);
};
class FrmZhiwu : public FrmLookupList {
    Q_OBJECT
public:
    explicit FrmZhiwu(QWidget* parent = nullptr);
};
class FrmRylb : public FrmLookupList {
    Q_OBJECT
public:
    explicit FrmRylb(QWidget* parent = nullptr);
};

} // namespace shell::forms
