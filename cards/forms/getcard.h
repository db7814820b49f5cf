#pragma once

#include "platform/com/control.h"
#include "platform/runtime/database.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QPushButton;

namespace com {
class EventSink;
}
namespace tormic {
class MjPickerWidget;
class MjProgressBar;
} // namespace tormic

namespace cards {

class CardListTransfer;

// The registered-card collection "采集注册卡号": reads the card lists of the
// chosen controllers through the hosted card-reader control into `cardinfo`.
class FrmGetcard : public QWidget {
    Q_OBJECT
public:
    // The screen, or nullptr when the card-reader control cannot be created or
    // `cardinfo` is in use (the operator has been told).
    static FrmGetcard* create(QWidget* parent = nullptr);
    ~FrmGetcard() override;

    // The hosted control (`OleZqmjComm`).
    QObject* control() const { return m_control.get(); }
    // The records counted by the last run.
    int total() const { return m_total; }

protected:
    void changeEvent(QEvent* event) override;

private:
    FrmGetcard(std::unique_ptr<QObject> control, std::unique_ptr<rt::TableUse> use, QWidget* parent);
    void collect();
    void onComm();
    void showRows();

    std::unique_ptr<QObject> m_control;
    std::unique_ptr<rt::TableUse> m_use;
    com::ClientSite m_site;
    com::EventSink* m_sink = nullptr;
    tormic::MjPickerWidget* m_picker;
    QCheckBox* m_view;
    QPushButton* m_ok;
    tormic::MjProgressBar* m_progress;
    CardListTransfer* m_transfer = nullptr;
    QString m_cdoorid;
    bool m_lerror = false;
    int m_total = 0;
};

} // namespace cards
