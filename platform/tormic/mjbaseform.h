#pragma once

// Base forms of the record screens.
//
// How a screen uses MjBaseForm:
//   class FrmCustomer : public tormic::MjBaseForm {
//       FrmCustomer(QWidget* parent) : MjBaseForm(parent) {
//           setObjectName("frmCustomer");
//           aErrorMsg[1] = "...refused insert...";  aErrorMsg[3] = "...refused delete...";
//       }
//       bool Init() override { ... open tables ...; return MjBaseForm::Init(); } // false refuses to open
//       bool addnew() override; bool save() override; void restore() override; bool deleteRecord() override;
//       void first() override; ...                                            // record moves
//   };
// DoForm() calls Init() before showing the screen unless the factory already did
// (an override ends with `return MjBaseForm::Init();`, which marks the screen as
// initialised); a test that builds the screen directly calls Init() itself.
// Destroy() runs when the screen closes.
// While the screen is active the application object shows the toolbar named by
// ctoolbar ("mjtoolbar" by default, empty for none) as oApp().oToolbar(); its
// buttons and the 檔案/游標 menu bars call the virtual functions below.
// When the database refuses a change, pass its error to Error(): a refused
// insertion (cMethod "addnew" or "insert") shows aErrorMsg[1], a refused update
// ("save"/"update") aErrorMsg[2] when set, a refused deletion ("delete") aErrorMsg[3].

#include "platform/runtime/database.h"

#include <QDialog>
#include <QString>

namespace tormic {

class MjBaseForm : public QDialog {
    Q_OBJECT
public:
    explicit MjBaseForm(QWidget* parent = nullptr);
    ~MjBaseForm() override;

    // Runs once before the screen is shown; false keeps it from opening.
    virtual bool Init();
    // True once the base Init() has run.
    bool initialised() const { return m_initialised; }
    // Runs once when the screen closes.
    virtual void Destroy();

    // Record actions of the toolbar and the menu; the base does nothing.
    Q_INVOKABLE virtual bool addnew();
    // Stores the pending edits; the result is passed on to the caller.
    Q_INVOKABLE virtual bool save();
    Q_INVOKABLE virtual void restore();
    // The screen's `delete`.
    Q_INVOKABLE virtual bool deleteRecord();
    Q_INVOKABLE virtual void first();
    Q_INVOKABLE virtual void prior();
    Q_INVOKABLE virtual void next();
    Q_INVOKABLE virtual void last();

    // Reports an error of the table engine raised in method cMethod (see above);
    // any other error shows its number and text.
    virtual void Error(int nError, const QString& cMethod, int nLine = 0, const QString& text = QString());
    // Shorthand: Error(error.number, cMethod, 0, error.text).
    void Error(const rt::EngineError& error, const QString& cMethod);

    // Trigger messages: [1] refused insert, [2] refused update, [3] refused delete.
    QString aErrorMsg[4];
    // 刪除 is offered only while true.
    bool lAllowDelete = true;
    // The toolbar class shown while this screen is active; empty = none.
    QString ctoolbar = QStringLiteral("mjtoolbar");

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;

private:
    void runDestroy();
    bool m_destroyed = false;
    bool m_initialised = false;
};

// Base of the registration screen: a record screen with the order's own calls.
class OrderEntry : public MjBaseForm {
    Q_OBJECT
public:
    explicit OrderEntry(QWidget* parent = nullptr);
    // Stores the pending edits of the order and its lines; the result is not read.
    virtual bool Save();
    bool save() override { return Save(); }
    // Redisplays the screen.
    virtual void RefreshForm();
    // Copies the chosen person's fields into the order.
    virtual void RefreshCustomerInfo();

    bool lAllowEdits = true;
    bool lDynamicEnable = true; // edit boxes follow lAllowEdits
};

} // namespace tormic
