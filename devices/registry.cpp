/*
 * Holds the site's controllers and doors in memory, lets setters change them, and writes the
 * result back in one transaction. load() fills two working lists, checks that position, record and
 * number agree, and keeps a snapshot of both; it must succeed before a setter or store() is used.
 * The controller setters repeat their value in the controller's door rows and, for the
 * communication fields, mark a bit in m_lineCopies. store() updates the rows that differ from the
 * snapshots, carries the marked fields to the door lines and refills the tree from buildTree().
 */
#include "devices/registry.h"

#include "devices/paramtables.h"
#include "platform/runtime/codepage.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using rt::q;

namespace devices {

// Door numbers run through the whole site from 0, so the remainder is the place on the controller:
// door "0006" gives 6 % 4 = 2, the third slot of controller 1. Text that is not a number reads as
// 0 and gives slot 0.
int DoorRow::slot() const
{
    return number.toInt() % kDoorsPerController;
}

bool isAddressText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = dotted.match(t);
    if (!m.hasMatch() || t.size() > kIpWidth)
        return false;
    for (int i = 1; i <= 4; ++i) {
        if (m.captured(i).toInt() > 255)
            return false;
    }
    return true;
}

namespace {

// The result is false in every case, so a caller can set the text and leave in one return
// statement. With a null error pointer the text is dropped.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Prepares anew on each call, so one query object can run different statements in turn. Values are
// bound by position: binds must follow the order of the ? marks in sql, with the WHERE value last.
bool runQuery(QSqlQuery& query, const QString& sql, const QVariantList& binds, rt::EngineError* error)
{
    if (!query.prepare(sql)) {
        if (error)
            *error = rt::mapSqlError(query.lastError());
        return false;
    }
    for (const QVariant& b : binds)
        query.addBindValue(b);
    if (!query.exec()) {
        if (error)
            *error = rt::mapSqlError(query.lastError());
        return false;
    }
    return true;
}

// Compares the fields that store() writes; recno and number are left out because no setter changes
// them. A field added to the UPDATE has to be added here too, or a change to it alone would be
// skipped.
bool sameController(const ControllerRow& a, const ControllerRow& b)
{
    return a.name == b.name && a.type == b.type && a.mode == b.mode && a.port == b.port && a.ip == b.ip;
}

bool sameDoor(const DoorRow& a, const DoorRow& b)
{
    return a.name == b.name && a.controllerName == b.controllerName && a.type == b.type && a.mode == b.mode
           && a.port == b.port && a.ip == b.ip && a.inUse == b.inUse && a.attendance == b.attendance;
}

// Takes blanks off the end only, which undoes the padding of stored names for display; blanks at
// the start stay.
QString rightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

// After a false result the working lists may be empty or partly filled while the snapshots are
// still the old ones, so neither setters nor store() may be used until a later load succeeds.
bool Registry::load(QString* error)
{
    m_controllers.clear();
    m_doors.clear();
    {
        QSqlQuery query(rt::Database::db());
        if (!query.exec(QStringLiteral("SELECT rowid, %1, %2, %3, %4, %5, %6 FROM %7 ORDER BY rowid")
                            .arg(q(QStringLiteral("控制器编号")), q(QStringLiteral("控制器名称")),
                                 q(QStringLiteral("设备类型")), q(QStringLiteral("通讯方式")),
                                 q(QStringLiteral("通讯端口")), q(QStringLiteral("ip地址")),
                                 rt::Database::qualified(QStringLiteral("set")))))
            return fail(error, query.lastError().text());
        while (query.next()) {
            ControllerRow r;
            // Values are read by column position, so these indexes must keep step with the SELECT
            // list, where rowid is column 0.
            r.recno = query.value(0).toLongLong();
            r.number = query.value(1).toString();
            r.name = query.value(2).toString();
            r.type = query.value(3).toString();
            r.mode = query.value(4).toString();
            r.port = query.value(5).toInt();
            r.ip = query.value(6).toString();
            m_controllers << r;
        }
    }
    {
        QSqlQuery query(rt::Database::db());
        // The first arg call fills %1 to %9 with its nine strings; the second then takes the
        // lowest markers left, %10 and %11.
        if (!query.exec(QStringLiteral("SELECT rowid, %1, %2, %3, %4, %5, %6, %7, %8, %9, %10 FROM %11 ORDER BY rowid")
                            .arg(q(QStringLiteral("门编号")), q(QStringLiteral("门名")), q(QStringLiteral("控制器编号")),
                                 q(QStringLiteral("控制器名称")), q(QStringLiteral("设备类型")),
                                 q(QStringLiteral("通讯方式")), q(QStringLiteral("通讯端口")),
                                 q(QStringLiteral("ip地址")), q(QStringLiteral("使用标记")))
                            .arg(q(QStringLiteral("参与考勤")), rt::Database::qualified(QStringLiteral("door")))))
            return fail(error, query.lastError().text());
        while (query.next()) {
            DoorRow r;
            r.recno = query.value(0).toLongLong();
            r.number = query.value(1).toString();
            r.name = query.value(2).toString();
            r.controller = query.value(3).toString();
            r.controllerName = query.value(4).toString();
            r.type = query.value(5).toString();
            r.mode = query.value(6).toString();
            r.port = query.value(7).toInt();
            r.ip = query.value(8).toString();
            r.inUse = query.value(9).toInt() != 0;
            r.attendance = query.value(10).toInt() != 0;
            m_doors << r;
        }
    }
    // Controllers and doors are reached by position; anything else is a damaged table.
    if (m_controllers.size() != kControllers || m_doors.size() != kDoors)
        return fail(error, QStringLiteral("set/door: %1/%2 rows instead of %3/%4")
                               .arg(m_controllers.size())
                               .arg(m_doors.size())
                               .arg(kControllers)
                               .arg(kDoors));
    // The setters find rows by arithmetic and store() by rowid, so both must point at the same
    // device: index 2 has to hold the record setRecord(2) and the number numberKey(2). A row out
    // of place would send an edit to another controller.
    for (int i = 0; i < kControllers; ++i) {
        if (m_controllers.at(i).recno != setRecord(i) || m_controllers.at(i).number != numberKey(i))
            return fail(error, QStringLiteral("set: record %1 does not hold controller %2").arg(i + 1).arg(numberKey(i)));
    }
    for (int i = 0; i < kDoors; ++i) {
        if (m_doors.at(i).recno != doorRecord(i) || m_doors.at(i).number != numberKey(i))
            return fail(error, QStringLiteral("door: record %1 does not hold door %2").arg(i + 1).arg(numberKey(i)));
    }
    // The snapshots are what store() compares against. They are taken only after all checks have
    // passed, and later edits of the working lists do not reach them, because a QList makes its
    // own copy on the first write.
    m_storedControllers = m_controllers;
    m_storedDoors = m_doors;
    m_lineCopies = QList<int>(kControllers, 0);
    return true;
}

// Relies on the order checked in load(): with four doors each, controller 3 owns the door rows 12
// to 15. c is not checked here, so callers must pass a valid controller index.
void Registry::copyToDoors(int c, const std::function<void(DoorRow&)>& copy)
{
    for (int s = 0; s < kDoorsPerController; ++s)
        copy(m_doors[c * kDoorsPerController + s]);
}

// Marks no bit in m_lineCopies: the name goes to the controller and its door rows, but store()
// does not write it to the door lines.
void Registry::setControllerName(int c, const QString& name)
{
    const QString stored = rt::padBytes(name.trimmed(), kNameWidth);
    m_controllers[c].name = stored;
    copyToDoors(c, [&](DoorRow& d) { d.controllerName = stored; });
}

// The comparison is exact, so "f" is refused and nothing changes. Going back to "A" does not
// restore the flags that "F" cleared; those doors have to be put in use again.
bool Registry::setControllerType(int c, const QString& type)
{
    if (type != QLatin1String("F") && type != QLatin1String("A"))
        return false;
    m_controllers[c].type = type;
    // The bit is set even when the value equals the old one. store() then skips the unchanged
    // controller row but still writes the field to the door lines, which brings lines with another
    // value into step.
    m_lineCopies[c] |= CopyType;
    copyToDoors(c, [&](DoorRow& d) {
        d.type = type;
        // A two-door controller has no slots 2 and 3: they can be neither in use nor in attendance.
        if (type == QLatin1String("F") && d.slot() > 1) {
            d.inUse = false;
            d.attendance = false;
        }
    });
    return true;
}

int Registry::setControllerPort(int c, int port)
{
    // Out-of-range input is moved to the nearest limit, not refused: 0 becomes 1 and 300 becomes
    // 255. The caller gets the stored value back so that it can show it.
    const int stored = qBound(1, port, 255);
    m_controllers[c].port = stored;
    m_lineCopies[c] |= CopyPort;
    copyToDoors(c, [&](DoorRow& d) { d.port = stored; });
    return stored;
}

bool Registry::setControllerMode(int c, const QString& mode)
{
    if (mode != QLatin1String("0") && mode != QLatin1String("1"))
        return false;
    m_controllers[c].mode = mode;
    m_lineCopies[c] |= CopyMode;
    copyToDoors(c, [&](DoorRow& d) { d.mode = mode; });
    return true;
}

// The check comes first, so a refused address leaves the rows and the mark untouched. An empty
// address passes, is stored as blanks and is copied to doors and lines like any other.
bool Registry::setControllerIp(int c, const QString& ip)
{
    if (!isAddressText(ip))
        return false;
    const QString stored = rt::padBytes(ip.trimmed(), kIpWidth);
    m_controllers[c].ip = stored;
    m_lineCopies[c] |= CopyIp;
    copyToDoors(c, [&](DoorRow& d) { d.ip = stored; });
    return true;
}

void Registry::setDoorName(int n, const QString& name)
{
    m_doors[n].name = rt::padBytes(name.trimmed(), kNameWidth);
}

// Taking a door out of use is accepted for any type; only putting it in use depends on the slot. A
// refusal changes neither flag.
bool Registry::setDoorInUse(int n, bool inUse)
{
    DoorRow& d = m_doors[n];
    if (inUse && d.type == QLatin1String("F") && d.slot() > 1)
        return false;
    d.inUse = inUse;
    d.attendance = inUse;
    return true;
}

// Changes attendance alone, so a door in use can be left out of it. The next accepted
// setDoorInUse() call overwrites this choice.
void Registry::setDoorAttendance(int n, bool attendance)
{
    m_doors[n].attendance = attendance;
}

bool Registry::doorVisible(int n, bool onlyInUse) const
{
    const DoorRow& d = m_doors.at(n);
    if (onlyInUse)
        return d.inUse;
    return !(d.slot() > 1 && d.type == QLatin1String("F"));
}

// Works in one pass and starts a controller node whenever the controller number changes, so the
// doors of a controller must stand together. With doors 0000 and 0001 of controller 0000 and door
// 0004 of controller 0001 in use, the keys are "1_" for the first controller, "2_" and "3_" under
// it, "4_" for the second and "5_" under that.
QList<TreeRow> Registry::buildTree(const QList<DoorRow>& doors)
{
    QList<TreeRow> tree;
    int key = 1;
    QString previous;
    bool first = true;
    QString parent;
    for (const DoorRow& d : doors) {
        if (!d.inUse)
            continue;
        auto node = [&](const QString& up, const QString& name) {
            TreeRow t;
            t.key = QString::number(key++) + QLatin1Char('_');
            t.parent = up;
            t.name = name;
            t.type = d.type;
            t.port = d.port;
            t.mode = d.mode;
            t.ip = d.ip;
            tree << t;
            return t.key;
        };
        // The first flag is needed because an empty controller number would equal the still empty
        // previous, and the first door would then get no parent node.
        if (first || d.controller != previous) {
            parent = node(QStringLiteral("0_"), d.controller + QLatin1Char(' ') + rightTrimmed(d.controllerName));
            previous = d.controller;
            first = false;
        }
        node(parent, d.number + QLatin1Char(' ') + rightTrimmed(d.name));
    }
    return tree;
}

bool Registry::store(rt::EngineError* error)
{
    // Each early return below leaves tx without a commit, which is what keeps a half-finished
    // store out of the tables.
    rt::Transaction tx;
    if (!tx.active()) {
        if (error)
            *error = rt::lastEngineError();
        return false;
    }
    QSqlQuery query(rt::Database::db());
    const QString setTable = rt::Database::qualified(QStringLiteral("set"));
    const QString doorTable = rt::Database::qualified(QStringLiteral("door"));
    for (int c = 0; c < m_controllers.size(); ++c) {
        const ControllerRow& r = m_controllers.at(c);
        if (sameController(r, m_storedControllers.at(c)))
            continue;
        if (!runQuery(query,
                      QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ?, %6 = ? WHERE rowid = ?")
                          .arg(setTable, q(QStringLiteral("控制器名称")), q(QStringLiteral("设备类型")),
                               q(QStringLiteral("通讯方式")), q(QStringLiteral("通讯端口")), q(QStringLiteral("ip地址"))),
                      {r.name, r.type, r.mode, r.port, r.ip, r.recno}, error))
            return false;
    }
    // A controller edit shows up here as well, through the copies in its door rows: a new
    // controller name updates one row of `set` and four of `door`.
    for (int n = 0; n < m_doors.size(); ++n) {
        const DoorRow& r = m_doors.at(n);
        if (sameDoor(r, m_storedDoors.at(n)))
            continue;
        if (!runQuery(query,
                      QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ?, %6 = ?, %7 = ?, %8 = ?, %9 = ? "
                                     "WHERE rowid = ?")
                          .arg(doorTable, q(QStringLiteral("门名")), q(QStringLiteral("控制器名称")),
                               q(QStringLiteral("设备类型")), q(QStringLiteral("通讯方式")),
                               q(QStringLiteral("通讯端口")), q(QStringLiteral("ip地址")), q(QStringLiteral("使用标记")),
                               q(QStringLiteral("参与考勤"))),
                      {r.name, r.controllerName, r.type, r.mode, r.port, r.ip, int(r.inUse), int(r.attendance), r.recno},
                      error))
            return false;
    }
    // The card door lines of a controller carry its communication fields; the
    // fields the operator set reach every line of that controller and no other
    // line, and nothing else of a line (its registration string included) changes.
    const QString lines = rt::Database::qualified(QStringLiteral("order_line_items"));
    for (int c = 0; c < m_controllers.size(); ++c) {
        const int copies = m_lineCopies.at(c);
        // With no field marked, the SET list would be empty and the statement invalid.
        if (!copies)
            continue;
        const ControllerRow& r = m_controllers.at(c);
        QStringList sets;
        QVariantList binds;
        // Each marked field adds its column and its value together, so the two lists stay in the
        // same order. Port and address give the mask 2 + 8 = 10, and the binds are port, ip and
        // then the controller number for the WHERE.
        if (copies & CopyType) {
            sets << q(QStringLiteral("设备类型")) + QStringLiteral(" = ?");
            binds << r.type;
        }
        if (copies & CopyPort) {
            sets << q(QStringLiteral("通讯端口")) + QStringLiteral(" = ?");
            binds << r.port;
        }
        if (copies & CopyMode) {
            sets << q(QStringLiteral("通讯方式")) + QStringLiteral(" = ?");
            binds << r.mode;
        }
        if (copies & CopyIp) {
            sets << q(QStringLiteral("ip地址")) + QStringLiteral(" = ?");
            binds << r.ip;
        }
        binds << r.number;
        if (!runQuery(query,
                      QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                          .arg(lines, sets.join(QStringLiteral(", ")), q(QStringLiteral("控制器编号"))),
                      binds, error))
            return false;
    }
    const QString tree = rt::Database::qualified(QStringLiteral("doortree"));
    // The tree is replaced as a whole even when no door changed. Its keys are running numbers, so
    // one door put in use shifts the keys and parents of the nodes after it.
    if (!runQuery(query, QStringLiteral("DELETE FROM %1").arg(tree), {}, error))
        return false;
    for (const TreeRow& t : buildTree(m_doors)) {
        if (!runQuery(query,
                      QStringLiteral("INSERT INTO %1(%2, %3, %4, %5, %6, %7, %8) VALUES (?, ?, ?, ?, ?, ?, ?)")
                          .arg(tree, q(QStringLiteral("条目编号")), q(QStringLiteral("上级编号")),
                               q(QStringLiteral("条目名称")), q(QStringLiteral("设备类型")),
                               q(QStringLiteral("通讯端口")), q(QStringLiteral("通讯方式")), q(QStringLiteral("ip地址"))),
                      {t.key, t.parent, t.name, t.type, t.port, t.mode, t.ip}, error))
            return false;
    }
    if (!tx.commit()) {
        if (error)
            *error = rt::lastEngineError();
        return false;
    }
    // Done only after the commit. If the store fails, the old snapshots and marks remain, so the
    // next store() tries the same changes again.
    m_storedControllers = m_controllers;
    m_storedDoors = m_doors;
    m_lineCopies.fill(0);
    return true;
}

} // namespace devices
