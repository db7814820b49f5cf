/*
 * Builds eight labelled, read-only boxes once and refills them for each record; build must run
 * before show, which writes through the pointers build stored, and labels and values are matched
 * by position alone.
 */
#include "monitor/forms/recordfields.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace monitor {

void RecordFields::build(QWidget* owner, QGridLayout* grid, int rowsPerColumn)
{
    const QStringList labels { QStringLiteral("姓名"), QStringLiteral("卡號"), QStringLiteral("部門"),
        QStringLiteral("職務"), QStringLiteral("時間"), QStringLiteral("位置"), QStringLiteral("進出"),
        QStringLiteral("事件") };
    for (int i = 0; i < 8; ++i) {
        auto* label = new QLabel(labels.at(i), owner);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        m_text[i] = new QLineEdit(owner);
        m_text[i]->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        m_text[i]->setReadOnly(true);
        // Keeps the boxes out of the Tab order, so that key presses stay with the owner.
        m_text[i]->setFocusPolicy(Qt::NoFocus);
        // With 4 rows to a column, i = 5 lands in row 1, its label in column 2 and its box in
        // column 3.
        grid->addWidget(label, i % rowsPerColumn, (i / rowsPerColumn) * 2);
        grid->addWidget(m_text[i], i % rowsPerColumn, (i / rowsPerColumn) * 2 + 1);
    }
}

void RecordFields::show(const RecordView& view)
{
    const DecodedRecord& r = view.record;
    const QStringList values { view.name, r.cardOrTag, view.department, view.title, shownDateTime(r.dateTime),
        view.location, r.direction, r.eventText };
    for (int i = 0; i < 8; ++i)
        m_text[i]->setText(values.at(i));
}

} // namespace monitor
