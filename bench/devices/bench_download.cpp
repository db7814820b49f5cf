// The parameter download, each part beside its bare baseline in the same run:
//  - building the door records of all 1,020 doors and the items of all 255
//    controllers from the tables, beside a C loop of prepared SQLite
//    statements on its own connection to the same file (the same page cache,
//    the same indexes) that reads the same rows and writes the same hexadecimal
//    texts into plain strings (checked equal to the program's);
//  - the download of the four doors of one controller to the simulator over
//    loopback (door record and 29 items), from which a whole site's time
//    follows, beside the same bare build of those records followed by an echo
//    of the same frames: a connection per door, one command on its way at a time.
#include "bench/support/bare.h"
#include "bench/support/echo.h"
#include "devices/devicepasswords.h"
#include "devices/download.h"
#include "devices/exchange.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/brellix/codec.h"
#include "platform/runtime/database.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

using testsupport::ProgramSite;

namespace {

// Points at the ProgramSite that lives in main, which sets this before the benchmarks run.
// downloadOneController uses it without a null check, so it must be set by then.
ProgramSite* g_site = nullptr;
constexpr int kYear = 2024;

// --- the bare build -----------------------------------------------------------

const char* text(sqlite3_stmt* s, int c)
{
    // SQLite returns null for a NULL column, and an empty string stands in for it so that callers
    // can use strlen and compare characters. The pointer belongs to the statement and holds only
    // until its next step, reset or finalize.
    const unsigned char* t = sqlite3_column_text(s, c);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The value of a decimal text with blanks around it; 0 for anything else.
int intOf(const char* s)
{
    while (*s == ' ')
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    // After the digits and trailing blanks the text must be at its end, otherwise the result is 0:
    // " -12 " gives -12, while "12a", "-" and "" give 0. Only the space character counts as a
    // blank.
    int v = 0;
    bool digits = false;
    for (; *s >= '0' && *s <= '9'; ++s, digits = true)
        v = v * 10 + (*s - '0');
    while (*s == ' ')
        ++s;
    return digits && !*s ? (negative ? -v : v) : 0;
}

// Appends exactly two upper-case digits from the low eight bits, which keeps every field at its
// width: 10 gives "0A", 300 (0x12C) gives "2C" and -1 gives "FF".
void hex2(std::string& out, int v)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[(v >> 4) & 15];
    out += digits[v & 15];
}

// A two-character code as stored, trimmed and kept at two characters.
void code2(std::string& out, const char* s)
{
    while (*s == ' ')
        ++s;
    // The length is taken after the leading blanks and then shortened past the trailing ones, so
    // the stored text itself stays untouched. " 7 " gives "07", blanks alone give "00" and "123"
    // gives "12".
    std::size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        --n;
    if (n == 0)
        out += "00";
    else if (n == 1)
        out.append("0").append(s, 1);
    else
        out.append(s, 2);
}

// HH:MM as hour and minute, two hex digits each.
void timeHex(std::string& out, const char* s, std::size_t n)
{
    // The copy ends the text at n, because a caller may pass a slice of a longer string and intOf
    // reads up to a terminator. "08:30" gives "081E"; without a colon the whole text is the hour
    // and the minute is 0.
    const std::string t(s, n);
    const std::size_t colon = t.find(':');
    hex2(out, intOf(t.substr(0, colon).c_str()));
    hex2(out, colon == std::string::npos ? 0 : intOf(t.substr(colon + 1).c_str()));
}

void password(std::string& out, const char* stored)
{
    // A stored password that does not open counts as an empty one and gives "FFFFFF". Others keep
    // at most six characters and are filled up with F, so "1234" becomes "1234FF"; the min keeps
    // the unsigned subtraction from wrapping.
    const std::string typed
        = devices::openPassword(QString::fromUtf8(stored)).value_or(QString()).left(6).toStdString();
    out += typed;
    out.append(6 - std::min<std::size_t>(6, typed.size()), 'F');
}

// Builds the same texts as the program's builders over one connection and six prepared statements.
// Each read binds its key, steps through the rows and resets its statement, so the statements
// serve door after door until finalizeReads drops them. The object owns the connection and the
// statements.
class BareBuild {
public:
    explicit BareBuild(const QString& file)
    {
        // The statements are prepared only if the connection opened. Both benchmarks ask ok()
        // before they build anything.
        m_ok = benchsupport::openConnection(file, &m_db, true) == SQLITE_OK && prepareReads();
        if (!m_ok)
            std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(m_db));
    }
    ~BareBuild()
    {
        // The statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized statements.
        finalizeReads();
        sqlite3_close(m_db);
    }
    // The reads of one download, prepared for it and dropped after it, on the
    // connection that stays open (as the program's does).
    bool prepareReads()
    {
        // The builders read these columns by position, so a column added or moved here shifts the
        // indexes used in doorRecord, controllerItems and days. Where a sort number repeats, rowid
        // settles the order. The handles are overwritten, so finalizeReads must run before this is
        // called again.
        return prepare(m_door,
                   "SELECT \"进入方式\", \"门类型\", \"门磁\", \"出门按钮\", \"开门时间\", \"超时报警\", \"超级密码\", "
                   "\"胁迫密码\", \"首卡常开\", \"应用群组\", \"密码标记\", \"密码群组\", \"卡加标记\", \"卡加群组\" "
                   "FROM \"door\" WHERE rowid = ?")
            && prepare(m_segments,
                "SELECT \"开始时间\", \"结束时间\" FROM \"timeduan\" WHERE \"门编号\" = ? ORDER BY \"编号\", rowid")
            && prepare(m_zones,
                "SELECT \"第一组\", \"第二组\", \"第三组\", \"第四组\" FROM \"timequ\" WHERE \"门编号\" = ? "
                "ORDER BY \"编号\", rowid")
            && prepare(m_days,
                "SELECT \"日期\", \"类型\" FROM \"holiday1\" WHERE \"门编号\" = ? AND \"日期\" BETWEEN ? AND ? "
                "ORDER BY rowid")
            && prepare(m_groups,
                "SELECT \"星期日\", \"星期一\", \"星期二\", \"星期三\", \"星期四\", \"星期五\", \"星期六\", "
                "\"类型一\", "
                "\"类型二\", \"类型三\", \"类型四\", \"类型五\", \"类型六\", \"类型七\", \"类型八\" FROM \"usegroup\" "
                "WHERE \"门编号\" = ? ORDER BY \"编号\", rowid")
            && prepare(m_set,
                "SELECT \"防撬开关\", \"设备类型\", \"菜单密码\", \"背光模式\", \"背光时区\", \"提示音\", \"闹铃音\", "
                "\"键盘音\", \"报警容限\", \"五位卡号\", \"容量预警\", \"禁止相同\", \"记满循环\", \"事件记录\", "
                "\"出门记录\", \"进门记录\", \"继电器一\", \"继电器二\", \"wg接口一\", \"wg接口二\", \"本机接口\", "
                "\"时钟误差\", \"闹铃01\", \"闹铃02\", \"闹铃03\", \"闹铃04\", \"闹铃05\", \"闹铃06\", \"闹铃07\", "
                "\"闹铃08\", \"闹铃09\", \"闹铃10\", \"闹铃11\", \"闹铃12\", \"闹铃13\", \"闹铃14\", \"闹铃15\", "
                "\"闹铃16\" FROM \"set\" WHERE rowid = ?");
    }
    void finalizeReads()
    {
        // Finalizing a null statement does nothing, and each handle is set to null afterwards, so
        // this can run again, as it does in the destructor after an explicit call.
        for (sqlite3_stmt** s : { &m_door, &m_segments, &m_zones, &m_days, &m_groups, &m_set }) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
    }
    // Tells only how the constructor fared. A later prepareReads reports through its own return
    // value.
    bool ok() const { return m_ok; }

    // Appends the parts in their fixed order: the door's own fields, time segments, zones, the
    // days of the year, groups, then the two flagged groups and a constant end. Missing rows are
    // filled up, so later parts keep their positions. A door without a row gives an empty string.
    std::string doorRecord(int door)
    {
        std::string r;
        r.reserve(devices::kDoorRecordLength);
        // Doors count from 0 and rowids from 1, so door 4 is read from rowid 5.
        sqlite3_bind_int64(m_door, 1, door + 1);
        if (sqlite3_step(m_door) != SQLITE_ROW) {
            sqlite3_reset(m_door);
            return r;
        }
        // Only the last decimal digit is kept, because the field is one character wide: a stored
        // 12 gives '2'.
        r += char('0' + intOf(text(m_door, 0)) % 10);
        r += char('0' + intOf(text(m_door, 1)) % 10);
        code2(r, text(m_door, 2));
        code2(r, text(m_door, 3));
        hex2(r, sqlite3_column_int(m_door, 4));
        hex2(r, sqlite3_column_int(m_door, 5));
        password(r, text(m_door, 6));
        password(r, text(m_door, 7));
        // The group counts only when its flag column is not 0; a NULL flag reads as 0 and gives
        // "FF". With the flag set, group 10 gives "0A".
        auto flagged = [&](int flag, int group) {
            if (sqlite3_column_int(m_door, flag) != 0)
                hex2(r, intOf(text(m_door, group)));
            else
                r += "FF";
        };
        flagged(8, 9);
        // These two fields stand near the end of the record but come from the row at hand. The
        // first swap parks the beginning in tail and leaves r empty for flagged to append to; the
        // second restores r and leaves the four new characters in tail. The door statement can
        // then be reset before the other reads.
        std::string tail;
        std::swap(tail, r);
        flagged(10, 11);
        flagged(12, 13);
        std::swap(tail, r);
        sqlite3_reset(m_door);

        // The other tables know a door by its number in four digits counted from 0, so door 5 is
        // "0005" here although its rowid is 6. The buffer must outlive the reads below, since it
        // is bound without a copy.
        char key[5];
        std::snprintf(key, sizeof key, "%04d", door);
        int n = 0;
        bindKey(m_segments, key);
        // Rows beyond the limit are ignored, and n ends as the number of segments written. Each
        // takes eight characters, four for the start and four for the end, and the fill after the
        // loop counts on that width.
        for (; sqlite3_step(m_segments) == SQLITE_ROW && n < devices::kSegmentsPerDoor; ++n) {
            timeHex(r, text(m_segments, 0), std::strlen(text(m_segments, 0)));
            timeHex(r, text(m_segments, 1), std::strlen(text(m_segments, 1)));
        }
        sqlite3_reset(m_segments);
        r.append(std::size_t(devices::kSegmentsPerDoor - n) * 8, '0');

        bindKey(m_zones, key);
        for (n = 0; sqlite3_step(m_zones) == SQLITE_ROW && n < devices::kZonesPerDoor; ++n)
            for (int s = 0; s < 4; ++s)
                hex2(r, intOf(text(m_zones, s)));
        sqlite3_reset(m_zones);
        r.append(std::size_t(devices::kZonesPerDoor - n) * 8, '0');

        days(r, key);

        bindKey(m_groups, key);
        for (n = 0; sqlite3_step(m_groups) == SQLITE_ROW && n < devices::kGroupsPerDoor; ++n)
            for (int z = 0; z < 15; ++z)
                hex2(r, intOf(text(m_groups, z)));
        sqlite3_reset(m_groups);
        // n goes on from the loop above, so only the groups without a row are filled, with "3F" in
        // each of their 15 places.
        for (; n < devices::kGroupsPerDoor; ++n)
            for (int z = 0; z < 15; ++z)
                r += "3F";

        r += tail;
        r += "FFFFFFFFFFFFFFFF";
        return r;
    }

    // Returns pairs of setting type and value, 29 for a controller that has a row and none
    // otherwise. Their order matters: sameItems compares them by position and the download sends
    // them in this sequence.
    std::vector<std::pair<int, std::string>> controllerItems(int controller)
    {
        std::vector<std::pair<int, std::string>> items;
        sqlite3_bind_int64(m_set, 1, controller + 1);
        if (sqlite3_step(m_set) != SQLITE_ROW) {
            sqlite3_reset(m_set);
            return items;
        }
        auto add = [&](int type, const std::string& value) { items.emplace_back(type, value); };
        auto trimmed = [&](int c) {
            std::string s = text(m_set, c);
            // For a text of blanks alone the first erase removes everything. The second then
            // starts at npos + 1, which is 0, and leaves the empty string as it is.
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        // Packs the columns into one byte, the first of them in the highest place: 1, 0, 1 gives
        // binary 101 and so "05". The widest range used here has seven columns, which fits the two
        // digits.
        auto bits = [&](int from, int to) {
            int v = 0;
            for (int c = from; c <= to; ++c)
                v = v << 1 | (sqlite3_column_int(m_set, c) != 0);
            std::string s;
            hex2(s, v);
            return s;
        };
        auto code = [&](int c) {
            std::string s;
            code2(s, text(m_set, c));
            return s;
        };
        auto byte = [&](int c) {
            std::string s;
            hex2(s, sqlite3_column_int(m_set, c) & 0xFF);
            return s;
        };
        std::string kind = sqlite3_column_int(m_set, 0) == 1 ? "A" : "F";
        kind += trimmed(1);
        add(8, kind);
        std::string menu;
        password(menu, text(m_set, 2));
        add(1, menu);
        add(2, code(3));
        const std::string period = text(m_set, 4);
        // The period is split at its first dash and each half is turned into hour and minute:
        // "18:00-23:30" gives "1200171E". Without a dash the whole text is the first half and the
        // empty second half gives "0000"; anything after a second dash is dropped.
        const std::size_t dash = period.find('-');
        std::string backlight;
        timeHex(backlight, period.data(), std::min(dash, period.size()));
        const std::string second = dash == std::string::npos ? std::string() : period.substr(dash + 1);
        timeHex(backlight, second.data(), second.find('-') == std::string::npos ? second.size() : second.find('-'));
        add(3, backlight);
        add(4, bits(5, 7));
        add(6, byte(8));
        add(7, bits(9, 15));
        for (int c = 16; c <= 20; ++c)
            add(10 + c - 16, code(c));
        add(15, byte(21));
        // Bell 1 is column 22 and goes out as type 17, bell 16 is column 37 and type 32.
        for (int bell = 1; bell <= 16; ++bell)
            add(16 + bell, trimmed(21 + bell));
        sqlite3_reset(m_set);
        return items;
    }

private:
    bool prepare(sqlite3_stmt*& s, const char* sql)
    {
        return sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) == SQLITE_OK;
    }
    // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the key must stay alive
    // and unchanged while the statement is stepped. Exactly four bytes are bound.
    static void bindKey(sqlite3_stmt* s, const char* key) { sqlite3_bind_text(s, 1, key, 4, SQLITE_STATIC); }

    // The door's holiday types of the year, day by day ("FF" for none); the row stored first gives a day its type.
    void days(std::string& r, const char* key)
    {
        static const int before[] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
        const bool leap = (kYear % 4 == 0 && kYear % 100 != 0) || kYear % 400 == 0;
        // The block always has 366 places of two characters, so in a common year the last place
        // stays "FF". The offset is kept because the types are written over the fill in place.
        const std::size_t at = r.size();
        r.append(732, 'F');
        bool set[366] = {};
        bindKey(m_days, key);
        char from[11], to[11];
        // Zero-padded dates sort as text in the order of the calendar, so BETWEEN on these two
        // bounds picks the year.
        std::snprintf(from, sizeof from, "%04d-01-01", kYear);
        std::snprintf(to, sizeof to, "%04d-12-31", kYear);
        sqlite3_bind_text(m_days, 2, from, 10, SQLITE_STATIC);
        sqlite3_bind_text(m_days, 3, to, 10, SQLITE_STATIC);
        while (sqlite3_step(m_days) == SQLITE_ROW) {
            const char* d = text(m_days, 0);
            if (std::strlen(d) < 10)
                continue;
            const int month = (d[5] - '0') * 10 + (d[6] - '0');
            const int day = (d[8] - '0') * 10 + (d[9] - '0');
            if (month < 1 || month > 12)
                continue;
            // Turns the date into a day index from 0, with one day added after February in a leap
            // year: 2024-03-01 gives 59 + 1 + 1 - 1 = 60. A row whose index falls outside the
            // array, or whose day already has a type, is passed over.
            const int k = before[month - 1] + (leap && month > 2) + day - 1;
            if (k < 0 || k >= 366 || set[k])
                continue;
            set[k] = true;
            std::string c;
            code2(c, text(m_days, 1));
            r.replace(at + 2 * std::size_t(k), 2, c);
        }
        sqlite3_reset(m_days);
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt *m_door = nullptr, *m_segments = nullptr, *m_zones = nullptr, *m_days = nullptr, *m_groups = nullptr,
                 *m_set = nullptr;
    bool m_ok = false;
};

bool sameItems(const QList<devices::SettingItem>& program, const std::vector<std::pair<int, std::string>>& bare)
{
    // With equal sizes established first, the loop's index is valid in both lists.
    if (program.size() != qsizetype(bare.size()))
        return false;
    for (std::size_t i = 0; i < bare.size(); ++i)
        if (program.at(qsizetype(i)).setType != bare[i].first
            || program.at(qsizetype(i)).value.toStdString() != bare[i].second)
            return false;
    return true;
}

// --- the benchmarks -----------------------------------------------------------

void buildWholeSite(benchmark::State& state)
{
    testsupport::TempDatabase db({ devices::declareParameterTables });
    // Opens the file of the database made just above. Being declared after db, it is destroyed
    // first, so its connection is closed before db goes.
    BareBuild bare(rt::Database::containerPath());
    if (!db.opened || !bare.ok()) {
        state.SkipWithError("the database could not be created");
        return;
    }
    benchsupport::Pair pair;
    for (auto _ : state) {
        QStringList records;
        QList<QList<devices::SettingItem>> items;
        const double p = benchsupport::seconds([&] {
            // One set of reads serves all doors and controllers of a run. It is created and
            // destroyed inside the timed part, so its cost counts for the program.
            devices::RecordReads reads;
            for (int door = 0; door < devices::kDoors; ++door)
                records << devices::buildDoorRecord(door, kYear, reads);
            for (int c = 0; c < devices::kControllers; ++c)
                items << devices::buildControllerItems(c, reads);
        });
        std::vector<std::string> bareRecords;
        std::vector<std::vector<std::pair<int, std::string>>> bareItems;
        const double b = benchsupport::seconds([&] {
            for (int door = 0; door < devices::kDoors; ++door)
                bareRecords.push_back(bare.doorRecord(door));
            for (int c = 0; c < devices::kControllers; ++c)
                bareItems.push_back(bare.controllerItems(c));
        });
        // The comparison lies outside both timings. The length is checked as well, because two
        // empty records would otherwise pass as equal.
        bool same = true;
        for (int door = 0; door < devices::kDoors; ++door)
            same = same && records.at(door).size() == devices::kDoorRecordLength
                && records.at(door).toStdString() == bareRecords[std::size_t(door)];
        for (int c = 0; c < devices::kControllers; ++c)
            same = same && sameItems(items.at(c), bareItems[std::size_t(c)]);
        if (!same)
            state.SkipWithError("the bare loop built other records than the program");
        pair.add(p, b);
        // The benchmark uses manual time, so only the program's seconds count as the iteration;
        // the bare time reaches the report through pair.
        state.SetIterationTime(p);
    }
    rt::Database::close();
    pair.report(state);
    state.counters["doors"] = devices::kDoors;
}
BENCHMARK(buildWholeSite)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frames of one WriteSetting as the library makes them.
benchsupport::FrameExchange writeSetting(uint8_t sequence, int type, const std::string& value)
{
    using namespace brellix;
    // The payload is the type in one byte followed by the value's text. The reply is made from the
    // request it answers, and both are kept encoded for the echo.
    Writer w;
    w.u8(uint8_t(type)).text(value);
    const Frame request = makeRequest(0x12345678, sequence, CmdWriteSetting, kNetAddress, "", w.bytes);
    return { encodeFrame(request), encodeFrame(makeReply(request, StatusDone)) };
}

void downloadOneController(benchmark::State& state)
{
    testsupport::TempDatabase db({ devices::declareParameterTables });
    testsupport::ScriptedPrompter prompter;
    BareBuild bare(rt::Database::containerPath());
    if (!db.opened || !bare.ok()) {
        state.SkipWithError("the database could not be created");
        return;
    }
    // Four doors in a row that share one controller, which is why the check after the download
    // expects four doors written and one controller done.
    const QList<int> doors { 4, 5, 6, 7 };
    if (!g_site->registerSite(doors)) {
        state.SkipWithError("the site could not be registered");
        return;
    }
    const QStringList items = devices::doorItemsInUse();
    benchsupport::Pair pair;
    for (auto _ : state) {
        devices::DownloadOutcome out;
        const double p = benchsupport::seconds([&] { out = devices::runDownload(items, 0, kYear); });
        if (out.doorsWritten != 4 || out.controllersDone.size() != 1) {
            state.SkipWithError("the controller refused the download");
            break;
        }
        // Carries a failure out of the timed lambda, which cannot leave the loop itself: a
        // negative value ends the benchmark below. The time that is compared is built, which
        // covers the reads, the records and the echo together.
        double echo = 0;
        const double built = benchsupport::seconds([&] {
            // One download's reads, as the program prepares its own for each run.
            bare.finalizeReads();
            if (!bare.prepareReads()) {
                echo = -1;
                return;
            }
            std::vector<benchsupport::Conversation> conversations;
            for (int door : doors) {
                benchsupport::Conversation c;
                uint8_t sequence = 0;
                // The setting type depends on the door's place at its controller: with four doors
                // to a controller, doors 4 to 7 go out as types 65 to 68. The sequence starts at 0
                // again for each door's conversation.
                c.push_back(writeSetting(sequence++, 65 + door % devices::kDoorsPerController, bare.doorRecord(door)));
                // The controller's items are sent once, with the first door, so that conversation
                // has 30 exchanges and each of the others has one.
                if (door == doors.first())
                    for (const auto& [type, value] : bare.controllerItems(door / devices::kDoorsPerController))
                        c.push_back(writeSetting(sequence++, type, value));
                conversations.push_back(std::move(c));
            }
            echo = benchsupport::echoMs(conversations) / 1000.0;
        });
        if (echo < 0) {
            state.SkipWithError("the bare's reads or the echo failed");
            break;
        }
        pair.add(p, built);
        state.SetIterationTime(p);
    }
    rt::Database::close();
    pair.report(state);
    state.counters["doors"] = double(doors.size());
}
BENCHMARK(downloadOneController)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object comes before the site and the benchmarks, as Qt's event handling
    // needs it to exist.
    QCoreApplication app(argc, argv);
    ProgramSite site({ ProgramSite::net(QStringLiteral("0001")) }, { 1000, 200, 2 });
    if (!site.start()) {
        std::fprintf(stderr, "the simulator did not start: %s\n", qPrintable(site.error()));
        return 1;
    }
    // The site is a local of main and so outlives the benchmarks run below. It is published only
    // after it has started; otherwise the program ends with 1 and runs none of them.
    g_site = &site;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
