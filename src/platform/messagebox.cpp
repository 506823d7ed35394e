/*
 * Passes a message to the installed handler, or prints it to stderr and picks an answer itself
 * when there is none.
 */
#include "messagebox.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
std::shared_ptr<MessageBoxHandler> g_handler;  // guarded by g_mutex

}  // namespace

std::shared_ptr<MessageBoxHandler> InstallMessageBoxHandler(std::shared_ptr<MessageBoxHandler> handler)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_handler, handler);
    return handler;
}

MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageButtons buttons)
{
    // This copy keeps the handler alive after the lock is released, so Show can run unlocked and
    // even replace the handler.
    std::shared_ptr<MessageBoxHandler> handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    if (handler)
        return handler->Show(text, caption, buttons);
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

}  // namespace platform
