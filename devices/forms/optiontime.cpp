/*
 * Fills two grids with a door's time segments and time zones and passes edits from the cell
 * widgets to the store functions. Both pages tag their cell widgets with row and column, and an
 * event filter turns a focus change into a move of the current cell. The segment page gathers
 * edits in one pending copy, which enterRow() and redraw() flush through save() before loading
 * other values. The zone page writes each field as it is finished and updates its loaded copy only
 * after the store succeeded.
 */
#include "devices/forms/optiontime.h"

#include "devices/forms/timeentrybox.h"
#include "devices/forms/typednumber.h"
#include "devices/paramtables.h"
#include "platform/runtime/prompter.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace devices {

namespace {

constexpr char kRowProperty[] = "gridRow";
constexpr char kColumnProperty[] = "gridColumn";

void tellRefusal(const rt::EngineError& error)
{
    rt::alert(error.text.isEmpty() ? QStringLiteral("資料保存失敗﹗") : error.text, rt::MB_OK + rt::MB_ICONEXCLAMATION,
        QStringLiteral("錯誤"));
}

// Column 0 gets items here because redraw() writes the numbers through item(r, 0), which is null
// for a cell that was never given one. The other columns are filled with widgets by placeCell().
QTableWidget* makeGrid(const char* name, int rows, const QStringList& headers, QWidget* parent)
{
    auto* grid = new QTableWidget(rows, headers.size(), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rows; ++r) {
        auto* number = new QTableWidgetItem;
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(r, 0, number);
    }
    return grid;
}

// The position travels as dynamic properties, which eventFilter() reads back; a watched widget
// without them would count as row 0, column 0. The grid takes ownership of the widget, so callers
// create it without a parent.
void placeCell(QTableWidget* grid, int row, int column, QWidget* w, QObject* filter)
{
    w->setProperty(kRowProperty, row);
    w->setProperty(kColumnProperty, column);
    w->installEventFilter(filter);
    grid->setCellWidget(row, column, w);
}

} // namespace

// ---- page 2 ----

SegmentsPage::SegmentsPage(const OptionState& state, QWidget* parent)
    : OptionPage(state, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_grid = makeGrid("grdTimeduan", kSegmentsPerDoor,
        { QStringLiteral("編號"), QStringLiteral("說明"), QStringLiteral("開始時間"), QStringLiteral("結束時間") },
        this);
    for (int r = 0; r < kSegmentsPerDoor; ++r) {
        auto* note = new QLineEdit;
        auto* start = new TimeEntryBox;
        auto* end = new TimeEntryBox;
        placeCell(m_grid, r, 1, note, this);
        placeCell(m_grid, r, 2, start, this);
        placeCell(m_grid, r, 3, end, this);
        m_notes << note;
        m_starts << start;
        m_ends << end;
        // textEdited does not fire for setText(), so filling the notes in redraw() marks nothing
        // dirty. enterRow() must come first: it may store the previous row and replace m_pending,
        // and a note written earlier would go to the wrong row.
        connect(note, &QLineEdit::textEdited, this, [this, r](const QString& text) {
            enterRow(r);
            m_pending.note = text;
            m_dirty = true;
        });
        connect(start, &TimeEntryBox::timeLeft, this, [this, r](const QString& text) {
            enterRow(r);
            // The comparison has to precede the assignment, and an edit already pending keeps the
            // flag set. With "08:00" held, leaving the box at "08:00" adds no change, while
            // "08:30" marks the row for saving.
            m_dirty = m_dirty || text != m_pending.start;
            m_pending.start = text;
        });
        connect(end, &TimeEntryBox::timeLeft, this, [this, r](const QString& text) {
            enterRow(r);
            m_dirty = m_dirty || text != m_pending.end;
            m_pending.end = text;
        });
    }
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(m_grid);
}

bool SegmentsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const int row = watched->property(kRowProperty).toInt();
        enterRow(row);
        m_grid->setCurrentCell(row, watched->property(kColumnProperty).toInt());
    }
    return OptionPage::eventFilter(watched, event);
}

// Moving within the same row returns early and so keeps the edits gathered in m_pending. On a
// change of row, save() must run while m_row still names the old one, because it uses that index
// to update m_segments.
void SegmentsPage::enterRow(int row)
{
    if (row == m_row)
        return;
    save(); // leaving a row stores its edits
    m_row = row;
    if (row >= 0 && row < m_segments.size())
        m_pending = m_segments.at(row);
}

bool SegmentsPage::save()
{
    if (!m_dirty)
        return true;
    m_dirty = false;
    rt::EngineError error;
    if (!storeSegment(m_pending, &error)) {
        tellRefusal(error);
        return false;
    }
    // Keeps the loaded copy in step, so returning to this row starts from the saved values. The
    // record number is compared so that the edit replaces only its own entry.
    if (m_row >= 0 && m_row < m_segments.size() && m_segments.at(m_row).recno == m_pending.recno)
        m_segments[m_row] = m_pending;
    return true;
}

// Clearing the flag first makes the save() at the start of redraw() do nothing; otherwise the
// edits to be dropped would be stored.
void SegmentsPage::revert()
{
    m_dirty = false;
    m_loadedDoor = -1;
    redraw();
}

void SegmentsPage::redraw()
{
    // This must run before the rows are replaced. state() may already name the new door, but
    // m_pending carries its own record number and is stored under that.
    save();
    if (state().nodedoorid.isEmpty())
        return;
    m_loadedDoor = state().door();
    m_segments = doorSegments(m_loadedDoor);
    m_row = -1;
    for (int r = 0; r < kSegmentsPerDoor; ++r) {
        const bool present = r < m_segments.size();
        const Segment s = present ? m_segments.at(r) : Segment();
        m_grid->item(r, 0)->setText(s.number);
        const QSignalBlocker blocker(m_notes.at(r));
        m_notes.at(r)->setText(s.note);
        m_starts.at(r)->setTime(s.start);
        m_ends.at(r)->setTime(s.end);
        // The two fixed segments, and rows missing from the block, are read-only.
        const bool editable = present && !isFixedSegment(s.number);
        m_notes.at(r)->setReadOnly(!editable);
        m_starts.at(r)->setReadOnly(!editable);
        m_ends.at(r)->setReadOnly(!editable);
    }
}

// ---- page 3 ----

ZonesPage::ZonesPage(const OptionState& state, QWidget* parent)
    : OptionPage(state, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_grid = makeGrid("grdTimequ", kZonesPerDoor,
        { QStringLiteral("編號"), QStringLiteral("說明"), QStringLiteral("第一組"), QStringLiteral("第二組"),
            QStringLiteral("第三組"), QStringLiteral("第四組") },
        this);
    const QStringList segments = twoDigitNumbers(kSegmentsPerDoor);
    for (int r = 0; r < kZonesPerDoor; ++r) {
        auto* note = new QLineEdit;
        placeCell(m_grid, r, 1, note, this);
        m_notes << note;
        connect(note, &QLineEdit::editingFinished, this,
            [this, r, note] { store(r, QStringLiteral("说明"), note->text()); });
        QList<QComboBox*> boxes;
        for (int i = 0; i < 4; ++i) {
            auto* box = new QComboBox;
            box->addItems(segments);
            const QString field = zoneSegmentFields().at(i);
            if (i == 0) {
                // The first box also takes a typed number, as typed.
                takeTypedNumbers(box);
                // The editable box's inner line edit is a separate object, so it needs the filter
                // and the position tags itself. Column 2 is 2 + i for i = 0.
                box->lineEdit()->installEventFilter(this);
                box->lineEdit()->setProperty(kRowProperty, r);
                box->lineEdit()->setProperty(kColumnProperty, 2);
                connect(box->lineEdit(), &QLineEdit::editingFinished, this,
                    [this, r, box, field] { storeTyped(r, box, field); });
            }
            // activated fires for the operator's choice, not when redraw() sets a box, so showing
            // a door stores nothing. If the first box then also reports editingFinished,
            // storeTyped() writes only a difference.
            connect(box, &QComboBox::activated, this, [this, r, box, field] { store(r, field, box->currentText()); });
            placeCell(m_grid, r, 2 + i, box, this);
            boxes << box;
        }
        m_boxes << boxes;
    }
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(m_grid, 1);

    auto* spans = new QGridLayout;
    const QString captions[] = { QStringLiteral("第一組﹕"), QStringLiteral("第二組﹕"), QStringLiteral("第三組﹕"),
        QStringLiteral("第四組﹕") };
    for (int i = 0; i < 4; ++i) {
        // Two pairs share a line: for i = 3 the caption goes to row 1, column 2 and its span to
        // row 1, column 3.
        spans->addWidget(new QLabel(captions[i], this), i / 2, (i % 2) * 2);
        m_spans[i] = new QLabel(this);
        m_spans[i]->setObjectName(QStringLiteral("lblSegment%1").arg(i + 1));
        spans->addWidget(m_spans[i], i / 2, (i % 2) * 2 + 1);
    }
    layout->addLayout(spans);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { refreshSegmentLabels(); });
}

bool ZonesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        moveTo(watched->property(kRowProperty).toInt(), watched->property(kColumnProperty).toInt());
    return OptionPage::eventFilter(watched, event);
}

void ZonesPage::moveTo(int row, int column)
{
    if (m_grid->currentRow() != row || m_grid->currentColumn() != column)
        m_grid->setCurrentCell(row, column); // refreshes the labels
}

void ZonesPage::store(int row, const QString& field, const QString& value)
{
    if (m_loadedDoor < 0 || row >= m_zones.size())
        return;
    rt::EngineError error;
    if (!storeZoneField(m_zones.at(row).recno, field, value, &error)) {
        tellRefusal(error);
        return;
    }
    Zone& z = m_zones[row];
    // A segment field gives 0 to 3; another name gives -1 and is taken as the note.
    const int i = zoneSegmentFields().indexOf(field);
    if (i >= 0)
        z.segments[i] = value;
    else
        z.note = value;
}

void ZonesPage::storeTyped(int row, QComboBox* box, const QString& field)
{
    if (m_loadedDoor < 0 || row >= m_zones.size())
        return;
    const QString stored = m_zones.at(row).segments[zoneSegmentFields().indexOf(field)];
    const QString typed = typedNumber(box->currentText(), kHighestSegment);
    if (typed.isEmpty()) {
        // The stored segment goes back into the box before the operator is told.
        box->setEditText(stored);
        refuseTypedNumber(QStringLiteral("時間段"), kHighestSegment);
        return;
    }
    // Merely leaving the box also gets here, and an equal text is not written again. Texts are
    // compared, not numbers: "5" differs from a stored "05".
    if (typed != stored)
        store(row, field, typed);
}

void ZonesPage::redraw()
{
    if (state().nodedoorid.isEmpty())
        return;
    const int door = state().door();
    const bool otherDoor = door != m_loadedDoor;
    m_loadedDoor = door;
    m_zones = doorZones(door);
    for (int r = 0; r < kZonesPerDoor; ++r) {
        const bool present = r < m_zones.size();
        const Zone z = present ? m_zones.at(r) : Zone();
        m_grid->item(r, 0)->setText(z.number);
        const QSignalBlocker blocker(m_notes.at(r));
        m_notes.at(r)->setText(z.note);
        m_notes.at(r)->setReadOnly(!present);
        for (int i = 0; i < 4; ++i) {
            QComboBox* box = m_boxes.at(r).at(i);
            const QSignalBlocker b(box);
            // A number missing from the list gives -1, which leaves a choice-only box blank; the
            // editable first box shows the stored text as it is.
            const int index = box->findText(z.segments[i]);
            if (box->isEditable())
                box->setEditText(z.segments[i]);
            else
                box->setCurrentIndex(index);
            box->setEnabled(present);
        }
    }
    // Reading the same door again keeps the operator's cell. With the grid's signals blocked the
    // span labels do not follow this move; activate() or doorChosen() refreshes them.
    if (otherDoor) {
        const QSignalBlocker blocker(m_grid);
        m_grid->setCurrentCell(0, 0); // another door starts on its zone "00"
    }
}

void ZonesPage::activate()
{
    m_grid->setFocus();
    refreshSegmentLabels();
}

void ZonesPage::doorChosen()
{
    m_grid->setFocus();
    refreshSegmentLabels();
}

void ZonesPage::refreshSegmentLabels()
{
    const int row = m_grid->currentRow();
    if (m_loadedDoor < 0 || row < 0 || row >= m_zones.size())
        return;
    const Zone& z = m_zones.at(row);
    for (int i = 0; i < 4; ++i) {
        // A number that names no segment of the door shows an empty span.
        m_spans[i]->setText(segmentSpan(m_loadedDoor, z.segments[i]));
    }
}

} // namespace devices
