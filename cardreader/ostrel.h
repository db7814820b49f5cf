#pragma once

#include "cardreader/link.h"
#include "cardreader/serialcomponent.h"
#include "cardreader/serialhost.h"

#include "platform/com/control.h"

#include <QVariant>
#include <QWidget>

#include <memory>

class QLabel;

namespace ostrel {

// The card-reader control: master of one serial line of card readers and
// controllers. Its default interface _Ostrel is its properties and invokable
// methods, its event interface __Ostrel the signal OnComm. Methods that talk to
// the device raise com::ComError for link failures.
class Ostrel : public QWidget, public com::Control, public SerialHost, private LinkHost {
    Q_OBJECT
    Q_INTERFACES(com::Control ostrel::SerialHost)
    Q_CLASSINFO("ProgID", "OstrelP.Ostrel")
    Q_CLASSINFO("DefaultInterface", "_Ostrel")
    Q_CLASSINFO("EventInterface", "__Ostrel")
    Q_CLASSINFO("_Ostrel",
        "CommPort,SetModel,CommEvent,Infor,About,BaudRate,Slave,ReadStatus,ReadTime,WriteTime,"
        "WriteAllDevTime,ReadCard,ReadValueBlock,WriteValueBlock,IncrementCard,DecrementCard,SetKey,"
        "ClearKey,SetSelectCard,SetOperationKey,SetTimeOver,ReadRecordTotal,ReadFirstRecord,ReadNextRecord,"
        "WriteStatus,WriteCard,ReadCardSN,ReadSN,WriteSN,ReadAllRecord,AddBlackList,DelBlackList,"
        "ClearBlackList,ReadState,ReadSetting,WriteSetting")
    Q_CLASSINFO("CommPort", "Returns/sets the communications port number.")
    Q_CLASSINFO("OnComm", "Occurs whenever the value of the CommEvent property changes.")
    Q_PROPERTY(short CommPort READ commPort WRITE setCommPort)
    Q_PROPERTY(short CommEvent READ commEvent)
    Q_PROPERTY(QString Infor READ infor WRITE setInfor)
    Q_PROPERTY(QString BaudRate READ baudRate WRITE setBaudRate)
    Q_PROPERTY(uchar Slave READ slave WRITE setSlave)

public:
    explicit Ostrel(QWidget* parent = nullptr);
    ~Ostrel() override;

    short commPort() const;
    // Hands the number to the serial component; its refusal reaches the caller.
    void setCommPort(short port);
    short commEvent() const { return m_commEvent; }
    QString infor() const { return m_infor; }
    void setInfor(const QString& text);
    QString baudRate() const override { return m_baudRate; }
    // Keeps the trimmed text when it is one of the six speeds; anything else is ignored.
    void setBaudRate(const QString& text);
    quint8 slave() const override { return m_slave; }
    // Refused at design time with CTL_E_SETNOTPERMITTED (387).
    void setSlave(uchar address);

    // _Ostrel, in interface order (properties above). Results are COM Booleans.
    Q_INVOKABLE short SetModel(uchar& no);
    Q_INVOKABLE QString About();
    Q_INVOKABLE QVariant ReadStatus();
    Q_INVOKABLE short ReadTime(QString& time);
    Q_INVOKABLE short WriteTime(const QString& time);
    Q_INVOKABLE void WriteAllDevTime(const QString& time);
    Q_INVOKABLE short ReadCard(uchar addr, QString& Data, QString& cardsn);
    Q_INVOKABLE short ReadValueBlock(uchar addr, int& value, QString& cardsn);
    Q_INVOKABLE short WriteValueBlock(uchar addr, int value, QString& cardsn);
    Q_INVOKABLE short IncrementCard(uchar addr, int value, QString& cardsn);
    Q_INVOKABLE short DecrementCard(uchar addr, int value, QString& cardsn);
    Q_INVOKABLE short SetKey(const QString& key);
    Q_INVOKABLE QVariant ClearKey();
    Q_INVOKABLE short SetSelectCard(const QString& cardsn);
    Q_INVOKABLE short SetOperationKey(uchar mode, const QString& key);
    Q_INVOKABLE short SetTimeOver(uchar time);
    Q_INVOKABLE short ReadRecordTotal(QString& info);
    Q_INVOKABLE short ReadFirstRecord(QString& info);
    Q_INVOKABLE short ReadNextRecord(QString& info);
    Q_INVOKABLE short WriteStatus(QString& info);
    Q_INVOKABLE short WriteCard(uchar addr, const QString& Data, QString& cardsn);
    Q_INVOKABLE short ReadCardSN(QString& cardsn);
    Q_INVOKABLE short ReadSN(QString& SN);
    Q_INVOKABLE short WriteSN(const QString& SN);
    Q_INVOKABLE short ReadAllRecord(uchar DataTypeID);
    Q_INVOKABLE short AddBlackList(const QString& no);
    Q_INVOKABLE short DelBlackList(const QString& no);
    Q_INVOKABLE short ClearBlackList();
    Q_INVOKABLE short ReadState(uchar& state);
    Q_INVOKABLE short ReadSetting(uchar Set_Type, QString& value);
    Q_INVOKABLE short WriteSetting(const QVariant& Set_Type, const QString& value);

    // com::Control
    void setClientSite(com::ClientSite* site) override { m_site = site; }
    void initNew() override;
    void load(const com::PropertyBag& bag) override;
    void save(com::PropertyBag& bag, bool clearDirty) override;
    bool isDirty() const override { return m_dirty; }
    void setExtent(const QSize& twips) override;
    QSize extent() const override;

    // SerialHost
    void setSerialComponent(std::unique_ptr<SerialComponent> component) override;
    SerialComponent& serialComponent() override { return *m_serial; }
    void setLinkClock(rt::Clock* clock) override { m_clock = clock; }

    // Lamp `index` (0 receive, 1 send) shows green.
    bool lampGreen(int index) const;

Q_SIGNALS:
    void OnComm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // LinkHost
    SerialComponent& serial() override { return *m_serial; }
    rt::Clock& linkClock() override;
    void showLampsRed() override;
    void yieldToHost() override;

    void onSerialEvent(int code);
    void setLamp(int index, bool green);
    // Shows each lamp's icon of its state.
    void showLampIcons();
    void propertyChanged(const QString& name);
    bool userMode() const;
    void fixSize();
    // Builds the frame first, so that a request that cannot be sent sends nothing at all.
    void request(quint8 address, const QString& commandHex, const QString& dataHex);
    // The four ACK-only commands and their kin: request, ACK, close.
    bool ackedCommand(const QString& commandHex, const QString& dataHex);
    bool cardSerialCommand(const QString& commandHex, const QString& dataHex, QString& cardsn);
    class Exchange;

    std::unique_ptr<SerialComponent> m_serial;
    Link m_link;
    rt::Clock* m_clock = nullptr;
    com::ClientSite* m_site = nullptr;
    short m_commEvent = 0;
    QString m_infor;
    QString m_baudRate = QStringLiteral("9600");
    quint8 m_slave = 0;
    bool m_dirty = false;
    bool m_exchanging = false;
    QLabel* m_notConnected[2] = {};
    QLabel* m_connected[2] = {};
    // The lamps' states; their icons follow at once while the control is
    // visible, and when it is shown (a hidden control spends nothing on them).
    bool m_green[2] = {};
};

} // namespace ostrel
