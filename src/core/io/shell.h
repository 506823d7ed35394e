#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace platform {

/// The desktop's services: opening a web page, a file or a folder in its default program,
/// and the warning sound. Installed like the message box handler.
class ShellHandler {
public:
    virtual ~ShellHandler() = default;
    virtual bool OpenUrl(const QUrl& url) = 0;
    virtual void Beep() = 0;
};

std::shared_ptr<ShellHandler> InstallShellHandler(std::shared_ptr<ShellHandler> handler);

/// Opens the URL in the desktop's default program; never through a command line.
bool OpenUrl(const QUrl& url);
/// Shows a folder in the desktop's file manager.
bool ExploreFolder(const QString& path);
/// The warning sound.
void Beep();

}  // namespace platform
