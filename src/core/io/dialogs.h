#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

/// What an open-file dialog is asked and what it answers. Filter indices count from 1; 0 asks
/// for the first filter.
struct OpenFilesRequest {
    QStringList filters;  // "MP3 Files (*.mp3 *.MP3)" ...
    int filterIndex = 0;
    QString folder;  // where the dialog opens; empty for the dialog's own choice
};
struct OpenFilesAnswer {
    bool accepted = false;
    QStringList files;  // absolute paths, typed names resolved against the folder shown
    int filterIndex = 0;
    QString folder;  // the folder the dialog showed last
};

using OpenFilesHandler = std::function<OpenFilesAnswer(const OpenFilesRequest&)>;
/// Answers with the chosen folder, or an empty text when the user cancelled.
using BrowseFolderHandler = std::function<QString(const QString& title, const QString& initial)>;

/// The GUI installs Qt dialogs, tests install scripted answers.
void InstallOpenFilesHandler(OpenFilesHandler handler);
void InstallBrowseFolderHandler(BrowseFolderHandler handler);

/// Without a handler the dialogs answer "cancelled".
OpenFilesAnswer OpenFiles(const OpenFilesRequest& request);
QString BrowseForFolder(const QString& title, const QString& initial);

}  // namespace platform
