#pragma once

// Points in time of the review as whole seconds of the stored wall time, so
// that windows that fall on half minutes and every difference stay exact.

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <limits>

namespace attendance::review {

using Instant = qint64;
// No time: an empty punch or field.
inline constexpr Instant kNoTime = std::numeric_limits<qint64>::min();

// The instant of a stored date and time ("yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss",
// seconds optional); kNoTime when empty or not such a text.
Instant instantOf(QStringView text);
// The same of stored UTF-8 (or Latin-1) bytes.
Instant instantOf(const char* text, qsizetype size);
Instant instantOf(const QVariant& stored);
// The instant of midnight starting a day; kNoTime for an invalid date.
Instant instantOf(const QDate& day);
// The stored text of an instant, "yyyy-MM-dd HH:mm:ss"; empty for kNoTime.
QString instantText(Instant t);
// The calendar day an instant lies on.
QDate dayOf(Instant t);

} // namespace attendance::review
