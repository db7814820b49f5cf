#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace attendance::review::forms {

// The month-end screen "月末考勤數據處理": archives the attendance tables as a
// month, brings a month back, or deletes archived months.
class FrmYuechuli : public QDialog {
    Q_OBJECT
public:
    explicit FrmYuechuli(QWidget* parent = nullptr);

    // "備份當前考勤數據", "調用歷史考勤數據", "刪除歷史考勤數據".
    void archive();
    void restore();
    void remove();

    // The months and the copies that restores put aside; each item's
    // Qt::UserRole holds its folder in the archive folder.
    QListWidget* months() const { return m_months; }
    QString status() const;

    // How the month is asked for; tests give their own.
    void setMonthPicker(const std::function<QString()>& picker) { m_picker = picker; }

private:
    void addFolder(const QString& text, const QString& folder);
    static QString folderOf(const QListWidgetItem* item);
    bool ask(const QString& question);
    void showStatus(const QString& text);
    void failed(const QString& text);

    QListWidget* m_months = nullptr;
    QLineEdit* m_status = nullptr;
    std::function<QString()> m_picker;
};

} // namespace attendance::review::forms
