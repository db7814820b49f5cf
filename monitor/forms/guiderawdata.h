#pragma once

#include <QDialog>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace rt {
class TableUse;
}

namespace monitor {

// The journal import screen `guiderawdata` ("導入原始數據"): rebuilds the
// swipe-record table from the journal files of a range of days. It holds
// `comeinfo` for exclusive use while open; it stays open after each import.
class FrmGuiderawdata : public QDialog {
    Q_OBJECT
public:
    // The screen, or nullptr (after telling the operator) when another screen
    // holds the swipe-record table.
    static FrmGuiderawdata* create(QWidget* parent = nullptr);
    ~FrmGuiderawdata() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FrmGuiderawdata(QWidget* parent);
    void runImport();

    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QCheckBox* m_cards = nullptr;
    QCheckBox* m_events = nullptr;
    QLineEdit* m_progress = nullptr;
    std::unique_ptr<rt::TableUse> m_comeinfo;
    std::unique_ptr<rt::TableUse> m_orders;
};

} // namespace monitor
