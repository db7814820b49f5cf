#pragma once

#include "platform/runtime/clock.h"
#include "platform/runtime/prompter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

// A file-size limit for the time of a scope: writes past it fail with the
// system's reason (the signal ignored, as the program ignores it), as writes
// to a full disk do, first short, then refused.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old {};
    void (*m_oldSignal)(int) = nullptr;
};

// The child of a screen with that object name, or null.
template <typename T> T* child(const QObject& w, const char* name)
{
    return w.findChild<T*>(QString::fromUtf8(name));
}

// A fresh program folder for one test: a temporary folder that becomes the
// program's folder, with its own configuration folder for the machine key.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const;
    // Writes a file under the folder (folders created), bytes as given.
    bool write(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    QByteArray m_oldConfig;
};

// A clock that moves only when told to.
class TestClock : public rt::Clock {
public:
    explicit TestClock(const QDateTime& start = QDateTime(QDate(2026, 12, 21), QTime(9, 0)));
    ~TestClock() override;
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_mono; }
    void sleepMs(int ms) override { advanceMs(ms); }
    void advanceMs(qint64 ms);
    void advanceSecond(int n = 1) { advanceMs(qint64(n) * 1000); }
    void advanceMinute(int n = 1) { advanceMs(qint64(n) * 60000); }
    void advanceDay(int n = 1) { advanceMs(qint64(n) * 86400000); }
    void setNow(const QDateTime& t) { m_now = t; }

private:
    QDateTime m_now;
    qint64 m_mono = 1000000;
};

// A prompter that records everything shown and answers from a queue.
class ScriptedPrompter : public rt::Prompter {
public:
    struct Shown {
        QString kind; // "message", "wait", "getfile", "putfile", "getdir", "input"
        QString text;
        int type = 0;
        QString title;
        rt::FileDialogLabels labels; // file dialogs
    };
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // Queues the next answers: a message answer (rt::ID_YES...), or a text for
    // file, folder and input dialogs (an empty text cancels).
    void answer(int messageAnswer) { m_answers << QVariant(messageAnswer); }
    void answerText(const QString& text) { m_answers << QVariant(text); }

    QList<Shown> shown;
    int beeps = 0;
    QStringList messages() const; // the texts of the message boxes, in order
    const Shown* lastMessage() const;
    void clear() { shown.clear(); beeps = 0; }

    void beep() override { ++beeps; }
    int messageBox(const QString& text, int type, const QString& title) override;
    void waitWindow(const QString& text, double seconds) override;
    QString getFile(const QString& caption, const QString& filter, const QString& folder,
                    const rt::FileDialogLabels& labels = {}) override;
    QString putFile(const QString& caption, const QString& fileName, const QString& filter,
                    const rt::FileDialogLabels& labels = {}) override;
    QString getDir(const QString& caption, const QString& folder) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& value, bool* ok, bool masked) override;

private:
    QVariant take();
    QList<QVariant> m_answers;
};

} // namespace testsupport
