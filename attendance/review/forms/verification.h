#pragma once

#include "attendance/review/autoreview.h"
#include "attendance/review/verification.h"
#include "attendance/rules/forms/shiftpersons.h"
#include "attendance/rules/registrations.h"
#include "platform/runtime/database.h"
#include "platform/tormic/mjbaseform.h"

#include <QAbstractTableModel>
#include <functional>
#include <memory>

class QPushButton;
class QTableView;

namespace tormic {
class MjProgressBar;
}

namespace attendance::review::forms {

// The expected punches of one person, the verdict and its minutes editable.
class PunchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Scheduled, Weekday, Ordinal, Punch, Code, Value, Mid, Shift };
    explicit PunchModel(QObject* parent = nullptr);
    void load(const QString& person);
    qint64 recnoAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    QString m_person;
    QList<ExpectedPunch> m_rows;
};

// The review screen "用戶考勤審核": persons with a shift, their expected punches
// with the verdicts, the automatic review and corrections by hand.
class FrmVerification : public tormic::MjBaseForm {
    Q_OBJECT
public:
    explicit FrmVerification(QWidget* parent = nullptr);
    ~FrmVerification() override;
    // Holds the roster for the screen's life and reads the period and the rules.
    bool Init() override;
    void Destroy() override;

    // "自動審核": judges every expected punch of the roster.
    void autoReview();
    // Orders the person list by 0 用户编号, 1 用户工号, 2 部门编号, 3 班别.
    void sortBy(int order);
    // "尋找": narrows the person list through the search dialog.
    void search();

    QTableView* personGrid() const { return m_persons->grid(); }
    QTableView* punchGrid() const { return m_punchGrid; }
    PunchModel* punchModel() const { return m_punches; }
    QString selectedPerson() const;
    ReviewRules rules() const { return m_rules; }

    using SearchRunner = rules::forms::ShiftPersonList::SearchRunner;
    void setSearchRunner(const SearchRunner& runner) { m_persons->setSearchRunner(runner); }

private:
    void personChanged();

    std::unique_ptr<rt::TableUse> m_roster;
    QString m_periodError; // why the period's swipes cannot be read
    ReviewRules m_rules;
    rules::forms::ShiftPersonList* m_persons = nullptr;
    QTableView* m_punchGrid = nullptr;
    PunchModel* m_punches = nullptr;
    QPushButton* m_run = nullptr;
    tormic::MjProgressBar* m_progress = nullptr;
};

} // namespace attendance::review::forms
