/*
 * Hands a URL to the desktop and reports a failed start in both the log and a box; a folder takes
 * the same path as a local-file URL.
 */
#include "ui/main/desktop_open.h"

#include "core/io/log.h"
#include "core/io/messagebox.h"
#include "core/io/shell.h"

void OpenOnDesktop(const QUrl& url, const QString& failure, const QString& title)
{
    if (!platform::OpenUrl(url)) {
        WriteLog(failure);
        platform::ShowMessage(failure, title);
    }
}

void ShowFolderOnDesktop(const QString& folder, const QString& title)
{
    OpenOnDesktop(QUrl::fromLocalFile(folder),
                  QStringLiteral("No file manager could be started to show the folder %1.").arg(folder), title);
}
