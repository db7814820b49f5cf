#pragma once

#include "shell/forms/personform.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shell::forms {

// `employee`: the operators, their access levels and photographs.
class FrmEmployee : public PersonForm {
    Q_OBJECT
public:
    // `employeeId`: the operator logged in (oApp.GetEmployeeID()).
    explicit FrmEmployee(const QString& employeeId, QWidget* parent = nullptr);
    ~FrmEmployee() override;

    bool Init() override;
    void Destroy() override;
    bool addnew() override;
    bool save() override;
    void restore() override;

private:
    void build();
    void showRecord() override;
    QVariantMap gather() const override;

    QString m_actor;
    QString m_newPassword; // hash of the initial password of the row being added
    std::unique_ptr<rt::TableUse> m_use;

    QLineEdit* m_id = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_nativePlace = nullptr;
    QLineEdit* m_birth = nullptr;
    QLineEdit* m_idCard = nullptr;
    QLineEdit* m_hired = nullptr;
    QLineEdit* m_position = nullptr;
    QLineEdit* m_postcode = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_created = nullptr;
    QPlainTextEdit* m_remarks = nullptr;
    QComboBox* m_level = nullptr;
};

} // namespace shell::forms
