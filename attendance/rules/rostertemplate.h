#pragma once

#include "attendance/rules/roster.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace attendance::rules {

// Replaces the template with the live roster days of one person, in date
// order, with their shift code and holiday-work flag; an unknown or empty
// person leaves the template empty. False (nothing changed) when not written.
bool fillTemplate(const QString& personId);

// The shift codes the roster screens offer: every live shift's code at its
// 4 bytes, in ascending order, each once.
QStringList shiftCodes();

// One day of the template `unityplan`.
using TemplateDay = RosterDay;
// The template's live days in stored order.
QList<TemplateDay> templateDays();
// Sets one template day's shift code (stored at its 4 bytes); false when not written.
bool setTemplateShift(qint64 recno, const QString& code);
// Sets one template day's holiday-work flag; false when not written.
bool setTemplateHolidayWork(qint64 recno, bool works);

// The picker item of a person: number, a blank, the name at its full 8 bytes,
// a blank and the department key.
QString personItem(const QString& id, const QString& name, const QString& dept);

// The person number of a picker item: its first 6 characters without blanks around them.
QString personOfItem(const QString& item);

// Gives each person every live template day's shift code and holiday-work flag
// on the roster days of the same date; `each(i)` runs before item i is done.
// Only `新班别` and `节假上班` change. All or nothing.
bool applyTemplate(const QStringList& personIds, const std::function<void(int)>& each = {}, QString* error = nullptr);

} // namespace attendance::rules
