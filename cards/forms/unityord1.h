#pragma once

#include "cards/supplement.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace tormic {
class MjPickerWidget;
}

namespace cards {

// The supplementary registration dialog "补充注册": ticked template doors are
// added to the chosen orders and registered on their controllers.
class FrmUnityord1 : public QDialog {
    Q_OBJECT
public:
    FrmUnityord1(int baudRate, QWidget* parent = nullptr);

    // Reloads the available orders in the order of `field`, emptying the chosen list.
    void sortBy(const QString& field);
    // "尋找": the search dialog over the orders; when it finds some, they become
    // the available list and the chosen list is emptied.
    void search();
    // "確定": asks, then writes and registers the ticked doors of every chosen order and closes.
    void confirm();

private:
    void loadTemplate();
    void showOrders(const QList<SupplementOrder>& orders);

    int m_baudRate = 0;
    QString m_sortField = QStringLiteral("用户编号");
    tormic::MjPickerWidget* m_orders = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace cards
