#pragma once

#include "platform/runtime/database.h"
#include "platform/tormic/mjbaseform.h"

#include <QVariantList>
#include <memory>

class QButtonGroup;
class QDateEdit;
class QPushButton;
class QTableWidget;

namespace tormic {
class MjProgressBar;
}

namespace attendance::rules::forms {

// The roster screen `yplanwork`: the persons with a shift, the current
// person's roster days with their holiday-work flag, and the refill,
// confirmation and template of the whole roster.
class FrmYplanwork : public tormic::MjBaseForm {
    Q_OBJECT
public:
    explicit FrmYplanwork(QWidget* parent = nullptr);
    ~FrmYplanwork() override;
    // Takes `paiban` for exclusive use and shows the roster; false (after
    // telling the operator) when another user holds `paiban`.
    bool Init() override;

    // The number of the person whose days the roster grid shows; empty when none.
    QString currentPerson() const;

    // Command1: after a Yes, lays the roster out afresh for the pickers' days and
    // writes the attendance period; a failure leaves the roster as it was and says so.
    void refill();
    // Command3: rebuilds the expected punches and the time fields, with progress on Mjprogressbar1.
    void confirm();
    // Command2: makes the current person's days the template and opens the template dialog.
    void unify();
    // Command4: lists only the persons the search dialog finds.
    void search();
    // Optiongroup1: orders the person list by 1 用户编号, 2 用户工号, 3 部门编号 or 4 班别, keeping the current person.
    void setOrder(int option);

private:
    // Lists the persons with a shift in the chosen order (and the search's
    // condition); the number listed.
    int loadPersons();
    void loadDays();
    void firstPerson();

    std::unique_ptr<rt::TableUse> m_paiban;
    QTableWidget* m_persons;
    QTableWidget* m_days;
    QDateEdit* m_start;
    QDateEdit* m_end;
    QButtonGroup* m_order;
    tormic::MjProgressBar* m_progress;
    int m_orderOption = 1;
    QString m_where;
    QVariantList m_binds;
    bool m_filling = false;
};

} // namespace attendance::rules::forms
