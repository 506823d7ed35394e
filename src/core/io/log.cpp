#include "core/io/log.h"

#include "core/io/known_folders.h"
#include "core/base/text.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <mutex>

namespace {

constexpr qsizetype kLineBufferBytes = 1024;  // terminator included

std::mutex g_mutex;  // std::mutex rather than QMutex: ThreadSanitizer sees its locking
QString g_logPath;   // guarded by g_mutex
std::atomic_bool g_warned{false};
std::function<void(const QString&)> g_echo;  // guarded by g_mutex

}  // namespace

void InitLog()
{
    const QString folder = platform::LocalAppDataFolder() + QStringLiteral("/Quorbel/Wendrake");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/log.txt");
    {
        std::lock_guard lock(g_mutex);
        g_logPath = path;
    }
    QFile file(path);
    if (!file.exists())
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

QString LogPath()
{
    std::lock_guard lock(g_mutex);
    return g_logPath;
}

void WriteLog(const QString& text)
{
    // One call is one line: a name or tag with a newline in it cannot forge another.
    const QString shown = platform::EscapedControls(text);
    QByteArray line = platform::ToUtf8Limited(shown, kLineBufferBytes - 1);
    line.append("\r\n");

    std::lock_guard lock(g_mutex);
    if (g_echo)
        g_echo(shown);
    // The log is only appended to, never created here: a deleted log stays deleted.
    QFile file(g_logPath);
    if (g_logPath.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)
        || file.write(line) != line.size()) {
        if (!g_warned.exchange(true))
            qWarning("Cannot write the log %s; log lines go to standard error", qPrintable(g_logPath));
        qWarning("%s", line.chopped(2).constData());
    }
}

void SetLogEcho(std::function<void(const QString&)> echo)
{
    std::lock_guard lock(g_mutex);
    g_echo = std::move(echo);
}

void WriteLogInt(const char* format, int value)
{
    WriteLog(QString::asprintf(format, value));
}

QString WriteLogStrings(const char* format, const QString& first, const QString& second)
{
    QString line = QString::asprintf(format, first.toUtf8().constData(), second.toUtf8().constData());
    WriteLog(line);
    return line;
}
