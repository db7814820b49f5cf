/*
 * Declares a PersonForm screen that shows one customer record at a time in its own line edits,
 * check boxes and combo boxes. The base class can reach this form's fields through the overridden
 * showRecord() and gather(); gather() is const, so it reads the widgets without altering the
 * form's members. Every widget pointer starts null and must be assigned before those methods use
 * it.
 */
#pragma once

#include "shell/forms/personform.h"

#include <list>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shell::forms {

// `customer`: the persons with their department, lookup words and shift; a
// save brings the copies in the person's card orders up to date.
class FrmCustomer : public PersonForm {
    Q_OBJECT
public:
    explicit FrmCustomer(QWidget* parent = nullptr);
    ~FrmCustomer() override;

    bool Init() override;
    void Destroy() override;
    bool addnew() override;
    bool save() override;

protected:
    // By Qt's rule, returning true here stops the event from reaching the watched widget, and
    // false lets it go on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void fillLists();
    void showRecord() override;
    QVariantMap gather() const override;
    bool checkJobNumber();
    void updateBirthMonth();

    // A std::list never moves its entries as it grows, so each table claim stays where it was
    // built.
    std::list<rt::TableUse> m_uses;
    QString m_deptName;

    QLineEdit* m_id = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_jobNumber = nullptr;
    QLineEdit* m_nativePlace = nullptr;
    QLineEdit* m_birth = nullptr;
    QLineEdit* m_birthMonth = nullptr;
    QLineEdit* m_idCard = nullptr;
    QLineEdit* m_postcode = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_created = nullptr;
    QPlainTextEdit* m_remarks = nullptr;
    QLineEdit* m_major = nullptr;
    QLineEdit* m_school = nullptr;
    QLineEdit* m_joined = nullptr;
    QLineEdit* m_left = nullptr;
    QCheckBox* m_leftFlag = nullptr;
    QCheckBox* m_noPay = nullptr;
    QCheckBox* m_foreign = nullptr;
    QCheckBox* m_inUse = nullptr;
    QComboBox* m_shift = nullptr;
    QComboBox* m_dept = nullptr;
    QComboBox* m_title = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_education = nullptr;
};

} // namespace shell::forms
