#pragma once

#include "cards/batch.h"

#include <QDate>
#include <QDialog>

class QPushButton;

namespace tormic {
class MjPickerWidget;
}

namespace cards {

// The batch registration dialog "統一註冊": chosen persons each get a chosen card
// and the door template of the registration screen's current order.
class FrmUnityord : public QDialog {
    Q_OBJECT
public:
    FrmUnityord(const QDate& validity, int baudRate, QWidget* parent = nullptr);
    ~FrmUnityord() override;

    // Reloads the available persons in the order of `field`, emptying the chosen persons.
    void sortBy(const QString& field);
    // "尋找": the search dialog over the available persons; when it finds some,
    // they become the available list and the chosen persons are emptied.
    void search();
    // "確定": asks, then registers the pairs and closes.
    void confirm();

private:
    void showPersons(const QList<BatchPerson>& persons);

    QDate m_validity;
    int m_baudRate = 0;
    QString m_sortField = QStringLiteral("用户编号");
    tormic::MjPickerWidget* m_persons = nullptr;
    tormic::MjPickerWidget* m_cards = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace cards
