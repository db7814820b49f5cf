#pragma once

#include "devices/forms/optionpage.h"
#include "devices/timesegments.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace devices {

class TimeEntryBox;

// Page 2 of the editor, "時間段": the current door's 32 time segments. An edited
// row is held and stored when the operator leaves the row, another node is
// chosen or the editor closes; segments "00" and "31" cannot be edited.
class SegmentsPage : public OptionPage {
    Q_OBJECT
public:
    SegmentsPage(const OptionState& state, QWidget* parent = nullptr);
    void redraw() override;
    bool save() override;
    void revert() override;

    QTableWidget* grid() const { return m_grid; }
    // The row whose edits are held, -1 when none.
    int currentRow() const { return m_row; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enterRow(int row);

    QTableWidget* m_grid = nullptr;
    QList<QLineEdit*> m_notes;
    QList<TimeEntryBox*> m_starts;
    QList<TimeEntryBox*> m_ends;
    QList<Segment> m_segments; // as stored
    int m_loadedDoor = -1;
    int m_row = -1;
    Segment m_pending;
    bool m_dirty = false;
};

// Page 3 of the editor, "時間區": the current door's 64 time zones, each choice
// stored at once, and below the grid the spans of the current zone's four
// segments.
class ZonesPage : public OptionPage {
    Q_OBJECT
public:
    ZonesPage(const OptionState& state, QWidget* parent = nullptr);
    void redraw() override;
    void activate() override;
    void doorChosen() override;

    QTableWidget* grid() const { return m_grid; }
    // Makes a cell of the grid current, as the operator moving there does.
    void moveTo(int row, int column);
    // Shows the spans of the current zone's four segments.
    void refreshSegmentLabels();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void store(int row, const QString& field, const QString& value);
    // The first segment box of a row left after typing: stored as typed when it names a segment, else refused.
    void storeTyped(int row, QComboBox* box, const QString& field);

    QTableWidget* m_grid = nullptr;
    QList<QLineEdit*> m_notes;
    QList<QList<QComboBox*>> m_boxes; // per row, the four segment boxes
    QLabel* m_spans[4] {};
    QList<Zone> m_zones;
    int m_loadedDoor = -1;
};

} // namespace devices
