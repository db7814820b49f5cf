#pragma once

#include "cards/forms/newcardscreen.h"
#include "devices/exchange.h"

namespace cards {

// The new-card screen "新卡初始化": reads cards at the device [Defaults]
// ReadType names and appends each card not yet in the stock.
class FrmNewcard2 : public NewCardScreen {
    Q_OBJECT
public:
    explicit FrmNewcard2(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void read(int readType);

    devices::DeviceScreenValues m_values;
    QString m_readType;
    IssuerLibrary m_issuer;
    QPushButton* m_read[3];
};

} // namespace cards
