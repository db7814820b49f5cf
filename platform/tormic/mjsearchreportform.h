#pragma once

// The search dialog over the table or result set a screen shows.
//
// Over a table model (the model is filtered to the rows found):
//   tormic::MjSearchReportForm search(model, this);
//   search.exec();
//   if (search.found() == 0) ...            // nothing found, or cancelled
// Over any result set: give the field names and a function that re-runs the
// screen's query with an extra condition (SQL with ? placeholders and the values
// to bind) and returns the number of rows it now yields:
//   tormic::MjSearchReportForm search(fields, [&](const QString& where, const QVariantList& binds) {
//       return rerun(where, binds);
//   }, this);
// The operator's value always travels as a bound value or a driver-quoted
// literal; field names come only from the given list.

#include <QDialog>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QComboBox;
class QLineEdit;
class QSqlTableModel;

namespace tormic {

class MjSearchReportForm : public QDialog {
    Q_OBJECT
public:
    using Apply = std::function<int(const QString& where, const QVariantList& binds)>;
    MjSearchReportForm(QSqlTableModel* model, QWidget* parent = nullptr);
    MjSearchReportForm(const QStringList& fields, const Apply& apply, QWidget* parent = nullptr);

    // Rows the search yields; 0 when nothing matched or the operator cancelled.
    int found() const { return m_found; }

    // The comparison offered: 0 等於, 1 包含, 2 開頭是, 3 大於, 4 小於.
    // The condition for one field with ? placeholders and its bound values.
    static QString condition(const QString& field, int op, const QString& value, QVariantList* binds);

public Q_SLOTS:
    void search();

private:
    void build(const QStringList& fields);
    QComboBox* m_field = nullptr;
    QComboBox* m_op = nullptr;
    QLineEdit* m_value = nullptr;
    QSqlTableModel* m_model = nullptr;
    Apply m_apply;
    int m_found = 0;
};

} // namespace tormic
