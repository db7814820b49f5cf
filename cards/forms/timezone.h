#pragma once

#include "cards/forms/intakescreen.h"

#include <QDialog>
#include <QList>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace cards {

// The time-zone editor "自定义时区": the names of `timezone` in name order and
// the 48 half-hours of the selected zone. Browse mode shows; "修改" enters edit
// mode (refused for a zone an order line carries) and "保存" stores the mask.
class FrmTimezone : public QWidget {
    Q_OBJECT
public:
    explicit FrmTimezone(QWidget* parent = nullptr);
    bool editing() const { return m_lwhen; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillList(const QString& select = QString());
    void showMask();
    void setMode(bool editing);
    void newZone();
    void deleteZone();
    void modifyZone();
    void saveZone();
    QString currentName() const;

    CardIssueHold m_cardIssue;
    bool m_lwhen = false; // edit mode
    QString m_current;
    QListWidget* m_list;
    QList<QCheckBox*> m_checks;
    QPushButton* m_new;
    QPushButton* m_delete;
    QPushButton* m_modify;
    QPushButton* m_save;
    QPushButton* m_close;
};

// The new-name dialog "新建时区名": appends a zone under a new non-empty name.
class FrmGettmnm : public QDialog {
    Q_OBJECT
public:
    explicit FrmGettmnm(QWidget* parent = nullptr);
    // The name appended, or empty when the operator cancelled.
    QString name() const { return m_name; }
    // Opens the dialog modally; the new name or empty text.
    static QString ask(QWidget* parent);

private:
    void confirm();
    QLineEdit* m_entry;
    QString m_name;
};

} // namespace cards
