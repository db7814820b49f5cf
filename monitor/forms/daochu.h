#pragma once

#include "monitor/export.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace tormic {
class MjProgressBar;
}

namespace monitor {

// The swipe-record export screen `daochu` ("導出原始數據"): the operator ticks
// the columns in the order wanted, loads the swipe records of a date range
// ("開啟數據") and writes what was loaded ("導出") as text or an HTML page.
// Modeless; the column choice comes back the next time it opens.
class FrmDaochu : public QDialog {
    Q_OBJECT
public:
    explicit FrmDaochu(QWidget* parent = nullptr);

    ColumnChoice choice() const { return m_choice; }

protected:

private:
    void columnToggled(QCheckBox* box, bool ticked);
    void formatChanged();
    void load();
    void exportRows();
    int format() const; // 1 text, 2 spreadsheet, 3 HTML

    QList<QCheckBox*> m_columns;
    QLabel* m_chosen = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QList<QRadioButton*> m_formats;
    QComboBox* m_separator = nullptr;
    QLineEdit* m_qualifier = nullptr;
    QCheckBox* m_header = nullptr;
    QTableWidget* m_grid = nullptr;
    tormic::MjProgressBar* m_progress = nullptr;
    ColumnChoice m_choice;
    ExportRows m_rows; // the last load
};

} // namespace monitor
