#pragma once

#include "platform/tormic/mjbaseform.h"

#include <QByteArray>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace cards {

// The add-person dialog "添加新用户": one new person, pending until "确定"
// stores it; the result says whether a person was stored.
class FrmCustadd : public tormic::MjBaseForm {
    Q_OBJECT
public:
    // `number`: the person number typed on the registration screen (may be empty).
    explicit FrmCustadd(const QString& number, QWidget* parent = nullptr);

    // Runs the dialog modal; true when the person was stored.
    static bool add(const QString& number, QWidget* parent = nullptr);

    bool Init() override;
    void Error(int nError, const QString& cMethod, int nLine = 0, const QString& text = QString()) override;
    using MjBaseForm::Error;

    bool lRetVal = true;

    // "确定": stores the pending person; false (dialog kept open) when refused.
    bool confirm();
    // "更新照片": takes a picture file chosen by the operator.
    void updatePhoto();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPhoto();
    QString m_number;
    QLineEdit* m_numberBox = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_sex = nullptr;
    QLineEdit* m_origin = nullptr;
    QDateEdit* m_birth = nullptr;
    QLineEdit* m_idCard = nullptr;
    QLineEdit* m_postcode = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_created = nullptr;
    QPlainTextEdit* m_remarks = nullptr;
    QCheckBox* m_inUse = nullptr;
    QLabel* m_photoBox = nullptr;
    QByteArray m_photo;
    bool m_stored = false;
};

} // namespace cards
