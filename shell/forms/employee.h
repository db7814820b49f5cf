#pragma once

#include "platform/tormic/mjbaseform.h"
#include "shell/forms/recordset.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shell::forms {

// `employee`: the operators, their access levels and photographs.
class FrmEmployee : public tormic::MjBaseForm {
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
    bool deleteRecord() override;
    void first() override;
    void prior() override;
    void next() override;
    void last() override;

    const RecordSet& records() const { return m_records; }

private:
    void build();
    void showRecord();
    QVariantMap gather() const;
    bool isDirty() const;
    bool move(int index);
    void handleStoreError(const rt::EngineError& e, bool inserting);
    void choosePhoto();
    void showPhoto(const QString& path);
    void setSexCaption();

    QString m_actor;
    RecordSet m_records;
    QString m_newPassword; // hash of the initial password of the row being added
    QString m_photo;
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
    QPushButton* m_sex = nullptr;
    QComboBox* m_level = nullptr;
    QLabel* m_picture = nullptr;
};

} // namespace shell::forms
