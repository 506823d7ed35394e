/*
 * Routes each message to one process-wide handler, or to standard error when none is installed,
 * and shortens long lists for such messages.
 */
#include "core/io/messagebox.h"

#include "core/base/text.h"

#include <QLocale>

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

constexpr qsizetype kLongestLine = 240;  // characters of a listed line kept, both ends together

std::mutex g_mutex;
std::shared_ptr<MessageBoxHandler> g_handler;  // guarded by g_mutex

}  // namespace

std::shared_ptr<MessageBoxHandler> InstallMessageBoxHandler(std::shared_ptr<MessageBoxHandler> handler)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_handler, handler);
    // The swap leaves the previous handler, or null, in the parameter.
    return handler;
}

MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageButtons buttons)
{
    std::shared_ptr<MessageBoxHandler> handler;
    {
        std::lock_guard lock(g_mutex);
        // The copy keeps the handler alive if another thread replaces it meanwhile, and lets Show
        // wait for an answer without holding g_mutex.
        handler = g_handler;
    }
    if (handler)
        return handler->Show(text, caption, buttons);
    std::fprintf(stderr, "%s: %s\n", qPrintable(EscapedControls(caption)), qPrintable(EscapedControlsKeepingLines(text)));
    return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoAll ? MessageAnswer::No
                                                                                   : MessageAnswer::Ok;
}

QString ListForMessage(const QStringList& lines, int maxShown)
{
    QStringList shown;
    for (const QString& line : lines.mid(0, maxShown)) {
        // A 241-character line keeps its first and last 120 characters around a 3-character joint,
        // 243 in all.
        if (line.size() <= kLongestLine)
            shown << line;
        else
            shown << line.left(kLongestLine / 2) + QStringLiteral(" \u2026 ") + line.right(kLongestLine / 2);
    }
    // With 12 lines and maxShown 10, more is 2.
    if (const qsizetype more = lines.size() - shown.size(); more > 0)
        shown << QStringLiteral("\u2026 and %1 more").arg(QLocale::system().toString(more));
    return shown.join(QLatin1Char('\n'));
}

}  // namespace platform
