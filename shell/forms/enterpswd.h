#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace shell::forms {

// The wording of the message constant CLASSBROWERR_LOC.
extern const QString CLASSBROWERR_LOC;

// The operator password dialog behind the login and the confirmation before a
// controller reset: an operator list, the operator's position and level, a
// password box and three tries.
class OperatorPasswordDialog : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int nentrytimes MEMBER m_tries)
public:
    explicit OperatorPasswordDialog(QWidget* parent = nullptr);
    // Fills the operator list; false (after telling the operator) when the
    // operator table is empty.
    bool loadOperators();
    // The operator whose password matched; empty until then.
    QString matchedOperator() const { return m_matched; }
    bool result() const { return !m_matched.isEmpty(); }
    int triesLeft() const { return m_tries; }

protected:
    // Whether the operator whose password matched may go on; the default lets everyone.
    virtual bool acceptOperator(const QString& id);

private:
    void showOperator();
    void confirm();

    QComboBox* m_operators;
    QLineEdit* m_position;
    QLineEdit* m_level;
    QLineEdit* m_password;
    QString m_matched;
    int m_tries = 3;
};

// `enterpswd`: the confirmation before a controller reset; only an operator
// of the level "一級操作" confirms.
class FrmEnterpswd : public OperatorPasswordDialog {
    Q_OBJECT
public:
    explicit FrmEnterpswd(QWidget* parent = nullptr);
    // Opens only while `gttrade` is true and operators exist; false otherwise.
    bool Init();
    // The whole call: opens the dialog modally; true when a password matched.
    static bool run(QWidget* parent);

protected:
    bool acceptOperator(const QString& id) override;
};

} // namespace shell::forms
