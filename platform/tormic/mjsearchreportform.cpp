/*
 * Asks for one field, one comparison and one value, makes an SQL condition of them and hands it to
 * m_apply, which runs it and returns a row count. The two constructors differ in what m_apply is:
 * a filter on a table model, or the caller's own function. From there the path is shared: build()
 * makes the controls, search() reads them and condition() supplies text and bound value. The count
 * is stored before the dialog closes, so it can be read once exec() returns.
 */
#include "platform/tormic/mjsearchreportform.h"

#include "platform/runtime/database.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QVBoxLayout>

namespace tormic {

namespace {

QString likePattern(QString value, bool prefixOnly)
{
    // The backslash goes first: done last, it would also double the backslashes put before % and
    // _. With prefixOnly false, a_b becomes %a\_b%, so the underscore matches only itself.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('%'), QLatin1String("\\%"));
    value.replace(QLatin1Char('_'), QLatin1String("\\_"));
    if (prefixOnly)
        return value + QLatin1Char('%');
    return QLatin1Char('%') + value + QLatin1Char('%');
}

} // namespace

MjSearchReportForm::MjSearchReportForm(QSqlTableModel* model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
{
    QStringList fields;
    const QSqlRecord rec = model->record();
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    m_apply = [this](const QString& where, const QVariantList& binds) {
        // A table model takes its filter as text: the values are quoted by the driver.
        QString filter;
        int b = 0;
        const QSqlDriver* driver = m_model->database().driver();
        for (const QChar c : where) {
            // Placeholders take the bound values in order; a ? beyond the last value is copied as
            // it stands.
            if (c == QLatin1Char('?') && b < binds.size()) {
                // formatValue() picks the notation by the field's type, so the type is taken from
                // the value itself.
                QSqlField f(QString(), binds.at(b).metaType());
                f.setValue(binds.at(b++));
                filter += driver->formatValue(f);
            } else {
                filter += c;
            }
        }
        m_model->setFilter(filter);
        m_model->select();
        // A driver that cannot report the result's size delivers rows in batches, and rowCount()
        // covers just those fetched so far.
        while (m_model->canFetchMore())
            m_model->fetchMore();
        return m_model->rowCount();
    };
    build(fields);
}

MjSearchReportForm::MjSearchReportForm(const QStringList& fields, const Apply& apply, QWidget* parent)
    : QDialog(parent)
    , m_apply(apply)
{
    build(fields);
}

void MjSearchReportForm::build(const QStringList& fields)
{
    setObjectName(QStringLiteral("mjsearchreportform"));
    setWindowTitle(QStringLiteral("查找"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("cboField"));
    m_field->addItems(fields);
    m_op = new QComboBox(this);
    m_op->setObjectName(QStringLiteral("cboOperator"));
    // The order is a contract: search() passes the index as op, and condition() switches on it.
    m_op->addItems({ QStringLiteral("等於"), QStringLiteral("包含"), QStringLiteral("開頭是"), QStringLiteral("大於"),
        QStringLiteral("小於") });
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("txtValue"));
    form->addRow(QStringLiteral("字段﹕"), m_field);
    form->addRow(QStringLiteral("條件﹕"), m_op);
    form->addRow(QStringLiteral("內容﹕"), m_value);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &MjSearchReportForm::search);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_found = 0;
        reject();
    });
}

// binds must not be null; one value is appended for the one ? returned. The value is bound as text
// for > and < too. An op outside 1 to 4 means equality.
QString MjSearchReportForm::condition(const QString& field, int op, const QString& value, QVariantList* binds)
{
    const QString f = rt::q(field);
    switch (op) {
    case 1:
        binds->append(likePattern(value, false));
        return f + QStringLiteral(" LIKE ? ESCAPE '\\'");
    case 2:
        binds->append(likePattern(value, true));
        return f + QStringLiteral(" LIKE ? ESCAPE '\\'");
    case 3:
        binds->append(value);
        return f + QStringLiteral(" > ?");
    case 4:
        binds->append(value);
        return f + QStringLiteral(" < ?");
    default:
        binds->append(value);
        return f + QStringLiteral(" = ?");
    }
}

void MjSearchReportForm::search()
{
    // With an empty field list the index is -1, and the search ends like a cancelled one.
    if (m_field->currentIndex() < 0 || !m_apply) {
        m_found = 0;
        reject();
        return;
    }
    QVariantList binds;
    const QString where = condition(m_field->currentText(), m_op->currentIndex(), m_value->text(), &binds);
    m_found = m_apply(where, binds);
    accept();
}

} // namespace tormic
