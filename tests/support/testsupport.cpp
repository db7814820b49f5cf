/*
 * Stands in for the program's surroundings during a test: its folder, clock and dialogs. Each
 * class installs itself through the rt functions when constructed and undoes that when destroyed,
 * so an object's lifetime is the span in which the program sees it. The clock and prompter
 * destructors set null rather than an earlier object, so instances of the same kind should not be
 * nested.
 */
#include "tests/support/testsupport.h"

#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

TempProgramFolder::TempProgramFolder()
{
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    rt::setProgramFolder(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
    // Close the database while its files still exist; the temporary folders are removed after this
    // body, when the members are destroyed.
    rt::Database::close();
    // A null value means the variable was not set before.
    if (m_oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString TempProgramFolder::file(const QString& relative) const
{
    return rt::joinPath(m_dir.path(), relative);
}

bool TempProgramFolder::write(const QString& relative, const QByteArray& bytes) const
{
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray TempProgramFolder::read(const QString& relative) const
{
    QFile f(file(relative));
    // A file that cannot be opened gives empty bytes, just as an empty file does.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TestClock::TestClock(const QDateTime& start)
    : m_now(start)
{
    rt::setClock(this);
}

TestClock::~TestClock()
{
    rt::setClock(nullptr);
}

void TestClock::advanceMs(qint64 ms)
{
    // Both times move together: 1500 ms from 09:00 gives 09:00:01.500 and a monotonic time of
    // 1001500. setNow() shifts the date alone.
    m_now = m_now.addMSecs(ms);
    m_mono += ms;
}

ScriptedPrompter::ScriptedPrompter()
{
    rt::setPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    rt::setPrompter(nullptr);
}

QVariant ScriptedPrompter::take()
{
    // An invalid value means that the queue has run out; callers turn it into their own default.
    return m_answers.isEmpty() ? QVariant() : m_answers.takeFirst();
}

QStringList ScriptedPrompter::messages() const
{
    QStringList out;
    for (const Shown& s : shown) {
        if (s.kind == QLatin1String("message"))
            out << s.text;
    }
    return out;
}

const ScriptedPrompter::Shown* ScriptedPrompter::lastMessage() const
{
    // The pointer leads into `shown`, so it must not be used after another prompt is recorded or
    // clear() is called.
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
        if (it->kind == QLatin1String("message"))
            return &*it;
    }
    return nullptr;
}

int ScriptedPrompter::messageBox(const QString& text, int type, const QString& title)
{
    shown.append({QStringLiteral("message"), text, type, title, {}});
    const QVariant a = take();
    // A queued text does not fit a message box: it is used up and the default below applies.
    if (a.isValid() && a.typeId() == QMetaType::Int)
        return a.toInt();
    // The low four bits hold the button set, so 0x24 gives 4. Unanswered yes/no questions count as
    // No, other boxes as OK.
    const int buttons = type & 0x0F;
    return (buttons == rt::MB_YESNO || buttons == rt::MB_YESNOCANCEL) ? rt::ID_NO : rt::ID_OK;
}

void ScriptedPrompter::waitWindow(const QString& text, double seconds)
{
    // Returns at once without taking an answer; `type` holds the time in milliseconds, 1500 for
    // 1.5 seconds.
    shown.append({QStringLiteral("wait"), text, int(seconds * 1000), QString(), {}});
}

QString ScriptedPrompter::getFile(const QString& caption, const QString& filter, const QString&,
                                  const rt::FileDialogLabels& labels)
{
    // `title` carries the filter here, and the proposed file name in putFile().
    shown.append({QStringLiteral("getfile"), caption, 0, filter, labels});
    return take().toString();
}

QString ScriptedPrompter::putFile(const QString& caption, const QString& fileName, const QString&,
                                  const rt::FileDialogLabels& labels)
{
    shown.append({QStringLiteral("putfile"), caption, 0, fileName, labels});
    return take().toString();
}

QString ScriptedPrompter::getDir(const QString& caption, const QString&)
{
    shown.append({QStringLiteral("getdir"), caption, 0, QString(), {}});
    return take().toString();
}

QString ScriptedPrompter::inputBox(const QString& prompt, const QString& title, const QString&, bool* ok, bool masked)
{
    shown.append({QStringLiteral("input"), prompt, masked ? 1 : 0, title, {}});
    const QVariant a = take();
    // An empty text and an exhausted queue both count as cancelled; the proposed value is not used
    // as an answer.
    if (ok)
        *ok = a.isValid() && !a.toString().isEmpty();
    return a.toString();
}

} // namespace testsupport
