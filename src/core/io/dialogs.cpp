#include "core/io/dialogs.h"

namespace platform {
namespace {

// Dialogs run on the UI thread only, so the handlers need no lock.
OpenFilesHandler g_openFiles;
BrowseFolderHandler g_browseFolder;

}  // namespace

void InstallOpenFilesHandler(OpenFilesHandler handler)
{
    g_openFiles = std::move(handler);
}

void InstallBrowseFolderHandler(BrowseFolderHandler handler)
{
    g_browseFolder = std::move(handler);
}

OpenFilesAnswer OpenFiles(const OpenFilesRequest& request)
{
    return g_openFiles ? g_openFiles(request) : OpenFilesAnswer{};
}

QString BrowseForFolder(const QString& title, const QString& initial)
{
    return g_browseFolder ? g_browseFolder(title, initial) : QString();
}

}  // namespace platform
