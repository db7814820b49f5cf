/*
 * Tests the registrations for leave, overtime, business trips and outings: the length between two
 * times, the kinds per page, the lists of persons and approvers, and the life of a stored row. A
 * row is added for a person who has a shift, changed field by field through its record number and
 * read back by person and page. Its length is stored separately, so it has to be refreshed after a
 * time is set.
 */
#include "attendance/rules/registrations.h"
#include "rulesfixture.h"

#include <QTest>

using namespace attendance::rules;

namespace {

// The shift is inserted only when its code is not empty and not yet in the table, which is why the
// code is bound three times: as the value, for the empty test and for the duplicate test. Persons
// can thus share a shift without doubling it. A null code is stored as an empty string.
void addPerson(const QString& id, const QString& name, const QString& jobNumber, const QString& shift)
{
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO planwork (\"班别\") SELECT ? WHERE ? <> '' AND NOT EXISTS "
                                              "(SELECT 1 FROM planwork WHERE \"班别\" = ?)"),
        { shift, shift, shift }));
    QVERIFY(rt::Database::exec(
        QStringLiteral("INSERT INTO customer (\"用户编号\", \"用户姓名\", \"用户工号\", \"班别\") VALUES (?, ?, ?, ?)"),
        { id, name, jobNumber, shift.isNull() ? QStringLiteral("") : shift }));
}

// Text that doesn't match the pattern gives an invalid QDateTime, so the literals must keep two
// digits for month, day, hour and minute.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd HH:mm"));
}

} // namespace

class TstRegistrations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void length_data();
    void length();
    void kindsOfPages();
    void personsAndApprovers();
    void addEditAndDelete();
    void lengthWaitsForBothTimes();
};

// The length is split into whole days, then hours, then minutes: 4 March 08:30 to 6 March 17:45 is
// 2 days, 9 hours and 15 minutes. Exactly 24 hours count as one day, and an end before the start
// gives zeros, not negative parts.
void TstRegistrations::length_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::newRow("days, hours, minutes") << at("2026/03/04 08:30") << at("2026/03/06 17:45") << 2 << 9 << 15;
    QTest::newRow("24 hours") << at("2026/03/04 08:30") << at("2026/03/05 08:30") << 1 << 0 << 0;
    QTest::newRow("90 minutes") << at("2026/03/04 08:30") << at("2026/03/04 10:00") << 0 << 1 << 30;
    QTest::newRow("equal") << at("2026/03/04 08:30") << at("2026/03/04 08:30") << 0 << 0 << 0;
    QTest::newRow("before") << at("2026/03/04 08:30") << at("2026/03/03 08:30") << 0 << 0 << 0;
    QTest::newRow("over a year end") << at("2026/12/31 23:59") << at("2027/01/01 00:00") << 0 << 0 << 1;
}

void TstRegistrations::length()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(int, days);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    const RegistrationLength len = registrationLength(start, end);
    QCOMPARE(len.days, days);
    QCOMPARE(len.hours, hours);
    QCOMPARE(len.minutes, minutes);
}

// Each page has its own kind for new rows. Overtime belongs to page 2 and must not be offered
// among the seven kinds of page 1.
void TstRegistrations::kindsOfPages()
{
    QCOMPARE(pageKinds(1).size(), 7);
    QCOMPARE(newRowKind(1), QStringLiteral("病假"));
    QCOMPARE(newRowKind(2), QStringLiteral("加班"));
    QCOMPARE(newRowKind(3), QStringLiteral("出差"));
    QCOMPARE(newRowKind(4), QStringLiteral("外出"));
    QVERIFY(pageKinds(1).contains(QStringLiteral("婚假")));
    QVERIFY(!pageKinds(1).contains(QStringLiteral("加班")));
}

void TstRegistrations::personsAndApprovers()
{
    RulesDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    addPerson(QStringLiteral("000002"), QStringLiteral("乙"), QStringLiteral("A1"), QStringLiteral("B   "));
    addPerson(QStringLiteral("000001"), QStringLiteral("甲"), QStringLiteral("Z9"), QStringLiteral("A   "));
    // This person has no shift and so is missing from personsWithShift(), but still counts as an
    // approver.
    addPerson(QStringLiteral("000003"), QStringLiteral("丙"), QStringLiteral("M5"), QString());
    QStringList ids;
    for (const ShiftPerson& p : personsWithShift(0))
        ids << p.id;
    QCOMPARE(ids, (QStringList { "000001", "000002" }));
    ids.clear();
    // Order 1 sorts by job number, so A1 comes before Z9 and the two persons swap places compared
    // with order 0.
    for (const ShiftPerson& p : personsWithShift(1))
        ids << p.id;
    QCOMPARE(ids, (QStringList { "000002", "000001" }));
    QCOMPARE(approverNames(), (QStringList { "甲", "乙", "丙" }));
    // The condition is an SQL fragment whose placeholder is filled from the list that follows it.
    QCOMPARE(personsWithShift(0, QStringLiteral("\"用户姓名\" = ?"), { QStringLiteral("乙") }).size(), 1);
}

// Two rows of the same person on different pages show that reading is limited to one page. Name
// and job number are copied from the person, and the times stay invalid until they are set.
void TstRegistrations::addEditAndDelete()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    addPerson(QStringLiteral("000001"), QStringLiteral("甲"), QStringLiteral("Z9"), QStringLiteral("A   "));
    const ShiftPerson p = personsWithShift(0).first();
    const qint64 leave = addRegistration(p, 1);
    const qint64 overtime = addRegistration(p, 2);
    QVERIFY(leave > 0 && overtime > leave);
    QCOMPARE(registrationsOf(p.id, 1).size(), 1);
    QCOMPARE(registrationsOf(p.id, 2).size(), 1);
    QCOMPARE(registrationsOf(p.id, 3).size(), 0);
    const Registration r = registrationsOf(p.id, 1).first();
    QCOMPARE(r.kind, QStringLiteral("病假"));
    QCOMPARE(r.name, QStringLiteral("甲"));
    QCOMPARE(r.jobNumber, QStringLiteral("Z9"));
    QVERIFY(!r.start.isValid());

    QVERIFY(setRegistrationKind(leave, QStringLiteral("婚假")));
    QCOMPARE(registrationsOf(p.id, 1).first().kind, QStringLiteral("婚假"));
    QVERIFY(setRegistrationApprover(leave, QStringLiteral("乙")));
    // The reason is free text, so quotes and SQL words in it must be stored and read back
    // character by character.
    QVERIFY(setRegistrationReason(leave, QStringLiteral("x'; DROP TABLE dengji; --")));
    QCOMPARE(registrationsOf(p.id, 1).first().reason, QStringLiteral("x'; DROP TABLE dengji; --"));

    QVERIFY(deleteRegistration(leave));
    QCOMPARE(registrationsOf(p.id, 1).size(), 0);
    // Deleting only marks the row, so both records are still counted.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("dengji")), 2);
    // A new row goes behind the marked one.
    QVERIFY(addRegistration(p, 1) > overtime);
}

// The flag of setRegistrationTime() selects the field: false for the start, true for the end. With
// only the start set, a refresh succeeds but leaves the length at zero. Once both are there, it
// becomes 2 days, 9 hours and 15 minutes.
void TstRegistrations::lengthWaitsForBothTimes()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    addPerson(QStringLiteral("000001"), QStringLiteral("甲"), QStringLiteral("Z9"), QStringLiteral("A   "));
    const qint64 r = addRegistration(personsWithShift(0).first(), 3);
    QVERIFY(setRegistrationTime(r, false, at("2026/03/04 08:30")));
    QVERIFY(refreshRegistrationLength(r));
    QCOMPARE(registrationsOf(QStringLiteral("000001"), 3).first().length, RegistrationLength {});
    QVERIFY(setRegistrationTime(r, true, at("2026/03/06 17:45")));
    QVERIFY(refreshRegistrationLength(r));
    Registration got = registrationsOf(QStringLiteral("000001"), 3).first();
    QCOMPARE(got.length, (RegistrationLength { 2, 9, 15 }));
    QCOMPARE(got.end, at("2026/03/06 17:45"));
    // Emptying the end keeps the length that was computed.
    QVERIFY(setRegistrationTime(r, true, QDateTime()));
    QVERIFY(refreshRegistrationLength(r));
    got = registrationsOf(QStringLiteral("000001"), 3).first();
    QVERIFY(!got.end.isValid());
    QCOMPARE(got.length, (RegistrationLength { 2, 9, 15 }));
}

QTEST_GUILESS_MAIN(TstRegistrations)
#include "tst_registrations.moc"
