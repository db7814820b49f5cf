#pragma once

#include "cards/forms/newcardscreen.h"

namespace cards {

// The older new-card screen `newcard` "新卡初始化": reads cards at the desktop
// reader on the port [Defaults] ComPortId names, at the speed BaudRate, as
// reader number ReaderId, and stores each new card at once.
class FrmNewcard : public NewCardScreen {
    Q_OBJECT
public:
    explicit FrmNewcard(QWidget* parent = nullptr);

protected:
    FrmNewcard(const QString& objectName, const NewCardTexts& texts, Commit commit, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    void read();

    IssuerLibrary m_reader;
    QString m_port;
    int m_baudRate = 0;
    int m_readerNo = 0;
    QPushButton* m_readButton = nullptr;
};

// The older new-card screen `newcard1` (simplified characters): reads as
// `newcard` does and also takes a typed card number ("确认"); the cards it adds
// stay pending in its list until it closes.
class FrmNewcard1 : public FrmNewcard {
    Q_OBJECT
public:
    explicit FrmNewcard1(QWidget* parent = nullptr);
    // "确认": adds the typed number, zero-padded to 10 digits, unless the stock holds it.
    void confirm();
};

} // namespace cards
