// The batch collection as the operator runs it: the screen "讀取原始數據" with
// every controller chosen and its 確定 pressed once the screen is drawn,
// progress bar included, fetching 20,000 records from each of four network
// controllers of the simulator into the day's journal. Beside it the bare baseline: the same transfers through
// the library, each controller's lines written in one buffered write and
// synced once. Each run measures both, one right after the other; the figures
// are the best of the runs, and the median of the runs' own ratios.
#include "devices/paramtables.h"
#include "monitor/forms/rawdata.h"
#include "monitor/journal.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/progfolder.h"
#include "platform/tormic/mjapplication.h"
#include "shell/zq.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kControllers = 4;
constexpr int kRecords = 20000; // per controller
constexpr int kRuns = 11;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

bool fill(testsupport::SimulatedSite& site)
{
    for (int c = 1; c <= kControllers; ++c)
        if (!site.ok(QStringLiteral("fill %1 %2").arg(c).arg(kRecords)))
            return false;
    return true;
}

// The screen's collection of every controller; the records in the journal, -1 on failure.
long programRun(const QString& journal, double* ms)
{
    QFile::remove(journal);
    monitor::FrmRawdata screen;
    screen.show();
    auto* addAll = screen.findChild<QPushButton*>(QStringLiteral("cmdAddAll"));
    auto* ok = screen.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    if (!addAll || !ok)
        return -1;
    addAll->click();
    // The operator presses 確定 on a screen already drawn: its first drawing is
    // not part of the collection.
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    ok->click();
    *ms = msSince(start);
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return long((f.size() - kControllers * (monitor::kControllerLineLength + 2)) / (monitor::kRecordLength + 2));
}

// The bare transfers: every controller's lines in one write, synced once.
long bareRun(const testsupport::SimulatedSite& site, const QString& path, double* ms)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    long moved = 0;
    std::string lines;
    char record[monitor::kRecordLength + 1];
    const auto start = Clock::now();
    for (int c = 1; c <= kControllers; ++c) {
        const QString number = QStringLiteral("%1").arg(c, 4, 10, QLatin1Char('0'));
        const QByteArray devNo = site.ip(number).toLatin1();
        if (ZqOpenCommPort("NET", 1868) <= 0)
            continue;
        int32_t count = 0;
        if (ZqReadAllRecord(devNo.constData(), 0, &count) == 1 && count > 0) {
            lines.assign(number.toLatin1().constData()).append("\r\n");
            for (int32_t i = 0; i < count && ZqReadRecord(record) == 1; ++i, ++moved)
                lines.append(record, monitor::kRecordLength).append("\r\n");
            if (::write(fd, lines.data(), lines.size()) != ssize_t(lines.size()) || ::fdatasync(fd) != 0)
                moved = -1;
            ZqReadRecord(record); // the last one is kept too
        }
        ZqCloseCommPort();
    }
    *ms = msSince(start);
    ::close(fd);
    return moved;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::TempDatabase db({ devices::declareParameterTables });
    if (!db.opened) {
        std::fprintf(stderr, "the database did not open: %s\n", qPrintable(db.openError));
        return 1;
    }
    QList<testsupport::SimulatedSite::Controller> controllers;
    QList<int> doors;
    for (int c = 1; c <= kControllers; ++c) {
        controllers << testsupport::SimulatedSite::net(QStringLiteral("%1").arg(c, 4, 10, QLatin1Char('0')));
        doors << 4 * c;
    }
    testsupport::ProgramSite site(controllers, { 1000, 200, 2 });
    if (!site.start() || !site.registerSite(doors) || !site.storeCommDefaults()) {
        std::fprintf(stderr, "the site did not start: %s\n", qPrintable(site.error()));
        return 1;
    }
    testsupport::ScriptedPrompter prompter; // takes the end message
    const QString journal = monitor::rawJournalPath(rt::clock().today());
    const QString bareJournal = db.folder.file(QStringLiteral("bare.txt"));
    const long total = long(kControllers) * kRecords;

    double bestProgram = 1e300, bestBare = 1e300;
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        double program = 0, bare = 0;
        if (!fill(site) || programRun(journal, &program) != total) {
            std::fprintf(stderr, "the screen did not collect every record: %s\n",
                qPrintable(prompter.messages().join(QLatin1Char(' '))));
            return 1;
        }
        if (!fill(site) || bareRun(site, bareJournal, &bare) != total) {
            std::fprintf(stderr, "the bare transfer did not deliver every record\n");
            return 1;
        }
        ratios.push_back(program / bare);
        bestProgram = std::min(bestProgram, program);
        bestBare = std::min(bestBare, bare);
    }
    std::printf("collection through the screen, %d controllers on loopback, %ld records, best of %d runs:\n",
        kControllers, total, kRuns);
    std::printf("  program_ms %10.1f  (the screen, progress bar included)\n", bestProgram);
    std::printf("  bare_ms    %10.1f  (the transfers, one buffered write and one sync per controller)\n", bestBare);
    std::sort(ratios.begin(), ratios.end());
    std::printf("  x_bare     %10.2f  (goal at most 1.5; the median of the runs' own ratios %.2f)\n",
        bestProgram / bestBare, ratios[ratios.size() / 2]);
    tormic::releaseApp();
    return 0;
}
