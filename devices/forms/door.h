#pragma once

#include "devices/registry.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>

class QCheckBox;
class QTableView;

namespace devices {

// The controller grid: one row per controller, edits go straight to the registry.
class SetGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNumber, ColName, ColType, ColPort, ColMode, ColIp, ColumnCount };
    explicit SetGridModel(Registry& registry, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void refreshRow(int row);

Q_SIGNALS:
    // A controller field was copied into its door rows (and, held, its door lines).
    void copied(int controller);
    // The controller's type was chosen.
    void typeChosen(int controller);

private:
    Registry& m_registry;
};

// The door grid: the doors the filter lets through, in door-number order.
class DoorGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNumber, ColName, ColController, ColInUse, ColAttendance, ColumnCount };
    explicit DoorGridModel(Registry& registry, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Applies the filter anew: the default one, or only the doors in use.
    void setOnlyInUse(bool onlyInUse);
    bool onlyInUse() const { return m_onlyInUse; }
    // The door number (0..1019) shown in a grid row.
    int doorAt(int row) const { return m_visible.at(row); }
    void refreshDoorsOf(int controller);

private:
    Registry& m_registry;
    QList<int> m_visible;
    bool m_onlyInUse = false;
};

// The registry screen `door` ("設置可用門/控制器"): controllers with their type and
// communication fields, doors with their in-use and attendance flags. Changes are
// held until "確認" stores them (and rebuilds the tree); "取消" drops them.
class FrmDoor : public QDialog {
    Q_OBJECT
public:
    // The screen over the current tables; nullptr (after telling the operator)
    // when the controller and door rows cannot be read.
    static FrmDoor* create(QWidget* parent = nullptr);

    // The address dialog: called with the trimmed address, gives the new one.
    using AddressDialog = std::function<QString(const QString& address, QWidget* parent)>;
    static void setAddressDialog(const AddressDialog& dialog);

    ~FrmDoor() override;
    Registry& registry() { return m_registry; }

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit FrmDoor(QWidget* parent);
    void build();
    void returnToDefaultFilter();
    void editAddress(const QModelIndex& index);
    void confirm();
    void cancel();

    Registry m_registry;
    SetGridModel* m_setModel = nullptr;
    DoorGridModel* m_doorModel = nullptr;
    QTableView* m_grdSet = nullptr;
    QTableView* m_grdDoor = nullptr;
    QCheckBox* m_chkOnlyUsed = nullptr;
    void giveBackCardIssueButton();

    bool m_closing = false;
    bool m_holdsCardIssueButton = false;
    bool m_cardIssueWasEnabled = false;
};

} // namespace devices
