#pragma once

#include "platform/tormic/mjbaseform.h"
#include "shell/forms/recordset.h"

#include <initializer_list>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shell::forms {

// A record screen of people (the persons, the operators): one row of `table`
// at a time, moved through with the toolbar, with the person's sex button and
// photograph. The screen says how a row is shown (showRecord) and read back
// from its boxes (gather); the moves, the deletion and the photograph are here.
class PersonForm : public tormic::MjBaseForm {
    Q_OBJECT
public:
    PersonForm(const QString& table, const QString& keyField, QWidget* parent = nullptr);

    // Drops a new row that waits and shows the current row as stored.
    void restore() override;
    // Deletes the current row while lAllowDelete; a refusal goes to Error().
    bool deleteRecord() override;
    // A move first stores pending edits; it stays put when they cannot be stored.
    void first() override;
    void prior() override;
    void next() override;
    void last() override;

    // The rows the screen walks through.
    const RecordSet& records() const { return m_records; }

protected:
    virtual void showRecord() = 0;
    virtual QVariantMap gather() const = 0;

    // Reads the rows and shows the first; the end of the screen's Init().
    bool openRecords();
    // True when the boxes differ from the stored row, or a new row waits.
    bool isDirty() const;
    // Whether a new row may begin: none waits and pending edits are stored.
    bool readyForNew();
    // Begins a new person (sex male, created today) and shows it.
    void beginNewPerson();
    // False (after telling the operator) when a date box holds no valid date.
    bool datesValid(std::initializer_list<const QLineEdit*> boxes);
    // Tells the operator why the row was not stored: a duplicate key, a blank
    // name (the focus goes to `nameBox`), another field rule, or the engine's error.
    void handleStoreError(const rt::EngineError& e, bool inserting, const QString& duplicateText,
        const QString& nameField, const QString& nameText, QWidget* nameBox);

    // The sex button (`cmdSex`), its caption following its state.
    QPushButton* makeSexButton();
    void setSexCaption();
    // The photograph (`imgPhoto`) and its button (`cmdPhoto`), which chooses a file.
    QPushButton* makePhoto();
    void showPhoto(const QString& path);

    RecordSet m_records;
    QString m_photo;
    QPushButton* m_sex = nullptr;
    QLabel* m_picture = nullptr;

private:
    bool move(int index);
    void choosePhoto();

    QString m_keyField;
};

} // namespace shell::forms
