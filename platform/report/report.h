#pragma once

#include "platform/report/layout.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <functional>

class QAbstractItemModel;
class QPagedPaintDevice;
class QPrinter;
class QSqlQuery;
class QWidget;

namespace report {

// The rows a report prints: named columns and their values.
class Data {
public:
    Data() = default;
    Data(const QStringList& columns, const QList<QVariantList>& rows);
    // Every row the active query still has, from its current position on.
    static Data fromQuery(QSqlQuery& query);
    // Every row of a model; columns named by the query's field names for SQL
    // models, else by the horizontal header texts.
    static Data fromModel(const QAbstractItemModel& model);

    const QStringList& columns() const { return m_columns; }
    const QList<QVariantList>& rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    // The column named `name` (exactly, else without regard to case); -1 when none.
    int indexOf(const QString& name) const;
    QVariant value(int row, const QString& name) const;

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

// One laid-out line of a page, as text: what the page shows, in order.
struct RenderedLine {
    enum Kind { PageHeader, Title, Captions, Row, GroupHeader, GroupFooter, Summary, PageFooter };
    Kind kind;
    QStringList cells; // per column for captions, rows and totals; one text otherwise
};

// A layout filled with data, laid out in pages, and drawn on a printer, a PDF
// file or the print preview.
class Report {
public:
    Report(const Layout& layout, const Data& data);

    // The fields the layout names (columns, groups) that the data lacks.
    QStringList missingFields() const;
    // True when the data has every field the layout names; else false with the reason.
    bool check(QString* error = nullptr) const;

    // A value for "{name}" in the layout's texts.
    void setParameter(const QString& name, const QString& value);

    // Lays the report out for `device` and draws every page on it; the device's
    // page size and margins are used as they are. False when nothing could be drawn.
    bool render(QPagedPaintDevice* device);
    // Gives the device the layout's page size, orientation and margins.
    void applyPageLayout(QPagedPaintDevice* device) const;

    // Writes the report as a PDF file; false with the reason when the file
    // cannot be written.
    bool writePdf(const QString& path, QString* error = nullptr);
    // Prints on the printer, with the layout's page settings.
    bool print(QPrinter* printer);
    // Shows the print preview (modal), from which the operator may print.
    void preview(QWidget* parent = nullptr);

    // The pages of the last render, line by line, with every placeholder filled.
    const QList<QList<RenderedLine>>& pages() const { return m_text; }
    int pageCount() const { return int(m_text.size()); }
    const Layout& layout() const { return m_layout; }
    const Data& data() const { return m_data; }

    // What preview() does instead of opening its window (tests); empty restores the window.
    using PreviewHandler = std::function<void(Report&)>;
    static void setPreviewHandler(PreviewHandler handler);

private:
    Layout m_layout;
    Data m_data;
    QMap<QString, QString> m_params;
    QList<QList<RenderedLine>> m_text;
};

// The text a column shows for a stored value, by the column's format and map.
QString formatValue(const Column& column, const QVariant& value);

// Loads the layout `name` from the REPORTS folder and shows its preview over
// `data`; false with the reason when the layout cannot be read.
bool previewReport(const QString& name, const Data& data, const QMap<QString, QString>& parameters,
                   QWidget* parent = nullptr, QString* error = nullptr);

} // namespace report
