#pragma once

#include "devices/exchange.h"
#include "monitor/forms/recordfields.h"
#include "monitor/livemonitor.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace rt {
class TableUse;
}

namespace monitor {

class PictureBox;

// The live monitor `online` ("即時監控"): polls every controller of the tree
// until Esc, shows each record fetched with its holder, place and photograph,
// and counts who came in and went out. Modal; each activation starts a run.
class FrmOnline : public QDialog {
    Q_OBJECT
public:
    // The screen, or nullptr when the tables it reads are not open.
    static FrmOnline* create(QWidget* parent = nullptr);
    ~FrmOnline() override;

    // The run in hand.
    LiveMonitor* monitor() const { return m_monitor; }
    // The folder of the digit pictures: the program's folder and "bitmaps/".
    static QString pictureFilePath();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    explicit FrmOnline(QWidget* parent);
    void startRun();
    void refreshcount(int lnJin, int lnChu);
    void displaybmp(const QString& lcString, const QString& lcFlag);
    void showRow(const RecordView& row);
    void addRows(const QList<RecordView>& rows);
    void runStopped();

    QTreeWidget* m_tree = nullptr;
    QList<QIcon> m_images; // the image list `Images`, 1-based in use
    PictureBox* m_digits[8] = {};
    RecordFields m_fields;
    PictureBox* m_photo = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_close = nullptr;

    LiveMonitor* m_monitor = nullptr;
    devices::DeviceScreenValues m_values;
    QList<RecordView> m_rows; // the rows of this opening, as Grid1 shows them
    bool m_runAddedRow = false;
    bool m_leftForAnotherProgram = false;
    std::vector<std::unique_ptr<rt::TableUse>> m_tables;
};

} // namespace monitor
