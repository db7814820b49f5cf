#pragma once

#include "cards/forms/intakescreen.h"
#include "cards/intake.h"
#include "devices/exchange.h"

#include <QSqlTableModel>
#include <QWidget>

class QCheckBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace cards {

// The card stock as the new-card screens list it: every field read-only but
// the description; the in-use flag shown as a check box captioned "使用".
class CardStockModel : public QSqlTableModel {
    Q_OBJECT
public:
    explicit CardStockModel(QObject* parent, bool simplified = false);
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Shows only the cards in use, or every card; pending descriptions are committed first.
    void showOnlyUsed(bool only);
    bool onlyUsed() const { return m_onlyUsed; }
    // Rereads the rows under the given filter state; pending descriptions are committed first.
    void reload(bool onlyUsed);
    // The row holding `number`, or -1.
    int rowOf(const QString& number) const;
    int usedColumn() const { return m_used; }

private:
    int m_description = -1;
    int m_used = -1;
    bool m_onlyUsed = false;
};

// The new-card screen "新卡初始化": reads cards at the device [Defaults]
// ReadType names and appends each card not yet in the stock.
class FrmNewcard2 : public QWidget {
    Q_OBJECT
public:
    explicit FrmNewcard2(QWidget* parent = nullptr);
    ~FrmNewcard2() override;
    bool reading() const { return m_reading; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void read(int readType);
    void run(CardReading& reading);
    void take(const QString& number);
    void waitForKey(int ms);
    void finishScreen();

    CardIssueHold m_cardIssue;
    devices::DeviceScreenValues m_values;
    QString m_readType;
    IssuerLibrary m_issuer;
    bool m_issuerBound = false;
    bool m_finished = false;

    CardStockModel* m_model;
    QTableView* m_grid;
    QLabel* m_status;
    QLineEdit* m_cardNo;
    QPushButton* m_read[3];
    QCheckBox* m_onlyUsed;

    bool m_reading = false;
    bool m_escape = false;
    QEventLoop* m_wait = nullptr;
};

} // namespace cards
