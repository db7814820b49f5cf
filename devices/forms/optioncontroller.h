#pragma once

#include "devices/forms/optionpage.h"

#include <QList>
#include <QPair>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace devices {

class TimeEntryBox;

// Page 7 of the editor, "控制器參數": the current controller's settings and
// sixteen bells, each control editing its field of the controller's `set` row:
// check boxes and lists as they are clicked, text and number boxes when left,
// bells at every step.
class ControllerPage : public OptionPage {
    Q_OBJECT
public:
    ControllerPage(const OptionState& state, QWidget* parent = nullptr);
    void redraw() override;
    // Stores a text or number box still being edited.
    bool save() override;

private:
    struct Flag {
        QCheckBox* box;
        QString field;
    };
    struct List {
        QComboBox* box;
        QString field;
    };
    struct BellControls {
        QCheckBox* on;
        TimeEntryBox* time;
        QPushButton* options;
    };
    bool store(const QString& field, const QVariant& value);
    QString bell(int number) const;
    bool storeBell(int number, const QString& text);
    void bellTicked(int number, bool on);
    void bellTyped(int number, const QString& text);
    void bellLeft(int number, const QString& text, bool accepted);
    void bellOptions(int number);
    bool storeBoxes();

    int m_controller = -1;
    // What the text and number boxes showed when the row was drawn or last stored.
    QString m_shownPassword;
    QString m_shownPeriod;
    int m_shownPercent = 0;
    int m_shownDrift = 0;
    QLineEdit* m_password;
    QLineEdit* m_period;
    QSpinBox* m_percent;
    QSpinBox* m_drift;
    QCheckBox* m_warning;
    QList<Flag> m_flags;
    QList<List> m_lists;
    QList<BellControls> m_bells;
};

} // namespace devices
