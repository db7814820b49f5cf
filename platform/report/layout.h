#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

namespace report {

// A report layout: a file of our own format (JSON text) in the program's
// REPORTS folder, named after the report. Texts may hold placeholders
// "{name}", filled from the built-ins (page, pages, date, time, count), the
// report's parameters and the fields of the current row, in that order;
// "{{" and "}}" stand for the braces themselves.
//
// {
//   "title": "用戶賞罰信息", "subtitles": [{"center": "{kaoqingriqi}"}],
//   "page": {"size": "A4", "orientation": "portrait", "margins": [15, 12, 15, 12]},
//   "font": {"family": "Noto Sans CJK TC", "size": 10},
//   "grid": false,
//   "pageHeader": [{"left": "{gongsititle}", "right": "列印日期：{date}"}],
//   "pageFooter": [{"center": "第 {page} 頁，共 {pages} 頁"}],
//   "columns": [{"caption": "用戶編號", "field": "用戶編號", "width": 20, "align": "left",
//                "format": "text|date|datetime|number|logical", "decimals": 2,
//                "true": "√", "false": "", "map": {"0": "RS-485"}, "wrap": true, "expr": "{a}-{b}"}],
//   "groups": [{"field": "部门名称", "header": "部門：{部门名称}", "footer": "小計 {count} 人",
//               "newPage": false, "totals": [{"column": "加班", "func": "sum"}]}],
//   "summary": {"label": "合計 {count} 條", "totals": [...]}
// }
//
// A layout opened on its own (an installation's extra report) names its rows
// with "query": one SELECT over the database, run read-only.
//
// Widths are millimetres; columns wider together than the page are narrowed in
// proportion. A column shows its "field" of the data, or its "expr" template.

struct TextLine {
    QString left;
    QString center;
    QString right;
    double fontSize = 0; // points; 0 takes the layout's font size
    bool bold = false;
};

struct Column {
    QString caption;
    QString field;
    QString expr;
    double width = 20; // mm
    Qt::Alignment align = Qt::AlignLeft;
    QString format; // "", "text", "date", "datetime", "number", "logical"
    int decimals = -1; // numbers: -1 shows them as stored
    QString trueText = QStringLiteral("√");
    QString falseText;
    QMap<QString, QString> map; // stored value -> shown text
    bool wrap = false;          // long text wraps onto further lines instead of being cut
};

enum class TotalFunc { Sum, Count, Avg, Min, Max };

struct Total {
    QString column; // a column's field or caption
    TotalFunc func = TotalFunc::Sum;
};

struct Group {
    QString field;  // the field (or "{...}" template) whose change starts a group
    QString header; // template; empty: no header line
    QString footer; // label template; a footer line shows when it or totals are given
    QList<Total> totals;
    bool newPage = false; // every group but the first starts on a new page
};

struct Summary {
    bool present = false;
    QString label;
    QList<Total> totals;
};

struct Layout {
    QString name;
    QString title;
    QString query; // the rows of a layout opened on its own; empty when the caller gives them
    double titleSize = 16;
    QList<TextLine> subtitles;
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{15, 12, 15, 12}; // mm: left, top, right, bottom
    QString fontFamily = QStringLiteral("Noto Sans CJK TC");
    double fontSize = 10;
    bool grid = false;
    QList<TextLine> pageHeader;
    QList<TextLine> pageFooter;
    QList<Column> columns;
    QList<Group> groups;
    Summary summary;

    // The index of the column whose field or caption is `name`; -1 when none.
    int columnIndex(const QString& name) const;
};

// Reads a layout from its text; false with a reason (naming the key at fault)
// when the text is not a layout.
bool parseLayout(const QByteArray& text, Layout* layout, QString* error = nullptr);

// The file of the layout `name` in the program's REPORTS folder (found without
// regard to case): REPORTS/<name>.rpt.
QString layoutPath(const QString& name);

// Reads the layout `name` from the program's REPORTS folder.
bool loadLayout(const QString& name, Layout* layout, QString* error = nullptr);

} // namespace report
