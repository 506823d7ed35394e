/*
 * Passes desktop requests to one process-wide handler kept behind a mutex; with none installed, a
 * URL is logged and refused and a beep does nothing.
 */
#include "core/io/shell.h"

#include "core/base/text.h"

#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
std::shared_ptr<ShellHandler> g_handler;  // guarded by g_mutex

std::shared_ptr<ShellHandler> Current()
{
    // The returned copy keeps the handler alive after the lock is released, so its calls run
    // without holding the mutex.
    std::lock_guard lock(g_mutex);
    return g_handler;
}

}  // namespace

std::shared_ptr<ShellHandler> InstallShellHandler(std::shared_ptr<ShellHandler> handler)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_handler, handler);
    return handler;
}

bool OpenUrl(const QUrl& url)
{
    if (const auto handler = Current())
        return handler->OpenUrl(url);
    qWarning("No desktop to open %s with", qPrintable(EscapedControls(url.toString())));
    return false;
}

bool ExploreFolder(const QString& path)
{
    return OpenUrl(QUrl::fromLocalFile(path));
}

void Beep()
{
    if (const auto handler = Current())
        handler->Beep();
}

}  // namespace platform
