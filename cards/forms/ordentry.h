#pragma once

#include "cards/orders.h"
#include "platform/tormic/mjbaseform.h"

#include <QMenu>
#include <QPointer>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tormic {
class MjIfCombo;
}

namespace cards {

// The registration screen "註冊/註銷": one card order at a time with its door
// lines, the line operations, and registration and cancellation on the controllers.
class FrmOrderentry : public tormic::OrderEntry {
    Q_OBJECT
public:
    explicit FrmOrderentry(QWidget* parent = nullptr);
    ~FrmOrderentry() override;

    bool Init() override;
    void Destroy() override;
    void RefreshForm() override;
    void RefreshCustomerInfo() override;
    bool Save() override;
    bool addnew() override;
    void restore() override;
    bool deleteRecord() override;
    void first() override;
    void prior() override;
    void next() override;
    void last() override;

    // The line operations, by menu item number 1 to 4 (add, remove, copy, paste).
    void GridPop(int item);
    void GridAddItem();
    void GridRemoveItem();
    void GridCopyItem();
    void GridPasteItem();

    // Leaving the person list: false when the entry is refused (focus kept).
    bool leavePersonList();

    // The dialogs the screen opens; tests put their own in place.
    using DoorPicker = std::function<QString(QWidget*)>;
    using PersonAdder = std::function<bool(const QString& number, QWidget*)>;
    void setDoorPicker(const DoorPicker& picker) { m_pickDoor = picker; }
    void setPersonAdder(const PersonAdder& adder) { m_addPerson = adder; }
    using BatchOpener = std::function<void(const QDate& validity, int baudRate, QWidget*)>;
    void setBatchOpener(const BatchOpener& opener) { m_openBatch = opener; }
    // "統一註冊": the current order's lines become the door template, then the batch dialog.
    void batchRegistration();
    using SupplementOpener = std::function<void(int baudRate, QWidget*)>;
    void setSupplementOpener(const SupplementOpener& opener) { m_openSupplement = opener; }
    // "補充註冊": every door in use becomes the template, then the supplementary dialog.
    void supplementRegistration();

    // The card PIN and serial speed read when the screen opened.
    QString initmima;
    int baudRate() const { return m_baudRate; }
    // The hidden-mode code (MENJIN.INI [Defaults] HiddenCode, default "tuk4692").
    static QString hiddenModeCode();

    const OrderEditor& editor() const { return m_editor; }
    QMenu* gridMenu() const { return m_gridMenu; }
    QMenu* linePad() const { return m_pad; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void showOrderAt(int index);
    void reloadNumbers();
    void fillPersonList();
    void fillCardList();
    void fillGrid();
    void selectLine(int row);
    void keyTyped(const QString& text);
    void afterOperation();
    void addPad();
    void removePad();
    void showGridMenu(const QPoint& at);
    QString selectedDoor() const { return m_selectedDoor; }
    void restoreQuickButtons();

    OrderEditor m_editor;
    QStringList m_numbers;
    int m_index = -1;
    int m_baudRate = 0;
    QString m_hiddenCode;
    QString m_keyBuffer;
    QString m_selectedDoor;
    bool m_filling = false;
    bool m_quickHeld = false;
    DoorPicker m_pickDoor;
    PersonAdder m_addPerson;
    BatchOpener m_openBatch;
    SupplementOpener m_openSupplement;

    tormic::MjIfCombo* m_person = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_staffNo = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_department = nullptr;
    QComboBox* m_card = nullptr;
    QLineEdit* m_cardSeq = nullptr;
    QDateEdit* m_validity = nullptr;
    QLineEdit* m_issuer = nullptr;
    QLineEdit* m_orderNo = nullptr;
    QLineEdit* m_issued = nullptr;
    QLineEdit* m_state = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_singleRegister = nullptr;
    QPushButton* m_register = nullptr;
    QPushButton* m_moveoff = nullptr;
    QPushButton* m_singleMoveoff = nullptr;
    QPushButton* m_logical = nullptr;
    QPushButton* m_batch = nullptr;
    QPushButton* m_supplement = nullptr;
    QMenu* m_gridMenu = nullptr;
    QPointer<QMenu> m_pad;
};

} // namespace cards
