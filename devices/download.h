#pragma once

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace rt {
class Statement;
}

// The parameter download: every chosen door's access parameters as one door
// record (setting item 65 + slot) and its controller's own settings as setting
// items, written into the controllers door by door.
namespace devices {

inline constexpr int kDoorRecordLength = 2024; // hexadecimal digits
inline constexpr int kControllerItemCount = 29;

// A password of a door or of the controller menu as the controllers take it:
// trimmed, cut to 6, filled on the right with "F" to 6 ("1234" -> "1234FF", "" -> "FFFFFF").
QString settingPassword(const QString& text);
// A time text HH:MM as hour and minute, 2 hex digits each ("08:30" -> "081E").
QString timeHex(const QString& hhmm);
// A decimal text ("05", "31") as 2 hex digits of its value ("05", "1F").
QString decimalHex(const QString& decimal);

// The reads of the tables that door records and controller items come from,
// each prepared once for a series of records (a download run, a whole site's
// records) instead of once for every door. Valid while the database stays open.
class RecordReads {
public:
    RecordReads();
    ~RecordReads();
    RecordReads(const RecordReads&) = delete;
    RecordReads& operator=(const RecordReads&) = delete;
    // The statement of `sql` (a query read row by row to its end), prepared at its first use.
    rt::Statement& statement(const QString& sql);
    // The forward-only query of `sql`, prepared at its first use.
    QSqlQuery& query(const QString& sql);

private:
    std::map<QString, std::unique_ptr<rt::Statement>> m_statements;
    QHash<QString, QSqlQuery> m_queries;
};

// The door record of `door` (0..1019) from `door`, `timeduan`, `timequ`,
// `usegroup` and `holiday1`, with the holiday days of `year`: always 2024
// upper-case hexadecimal digits. Empty when the door row cannot be read or a
// password of the door is sealed under another machine's key.
QString buildDoorRecord(int door, int year);
QString buildDoorRecord(int door, int year, RecordReads& reads);

struct SettingItem {
    int setType = 0;
    QString value;
};
// The controller's 29 setting items from its `set` row, in the order they are
// sent (8, 1, 2, 3, 4, 6, 7, 10 to 15, 17 to 32). Empty when the row cannot be
// read or its options password is sealed under another machine's key.
QList<SettingItem> buildControllerItems(int controller);
QList<SettingItem> buildControllerItems(int controller, RecordReads& reads);

// What the download run reports while it goes.
struct DownloadHooks {
    std::function<void(int index, bool selected)> select; // the item being served
    std::function<void(const QString& text)> status; // the screen's status line
    std::function<void(int done, int total)> progress; // doors finished of all chosen
};

struct DownloadOutcome {
    int doorsWritten = 0; // door records the controllers accepted
    int openFailures = 0; // doors skipped because the connection did not open
    int doorsRefused = 0; // door records refused
    QStringList controllersDone; // controllers whose items were accepted, in run order
};

// The download over door items (as doorItemsInUse() builds them), top to
// bottom: per door one connection, the door record, and the controller's items
// once per controller and run (again with the next door while any of them was
// refused: a controller's items are done only when it took every one). Open
// failures and refused door records show their message and the run goes on
// with the next door; a controller whose options password cannot be opened
// here is named once a run and gets no items, while its doors' records still
// go. Nothing in the tables changes. `year` is the
// year whose holidays are sent (the PC's current year).
DownloadOutcome runDownload(const QStringList& doorItems, int baudRate, int year, const DownloadHooks& hooks = {});

} // namespace devices
