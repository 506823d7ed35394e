#pragma once

#include <QString>
#include <QUrl>

/// Opens a page or a folder in the desktop's program for it; when none starts, failure goes to
/// the log and to a box captioned title.
void OpenOnDesktop(const QUrl& url, const QString& failure, const QString& title);
/// Shows a folder in the desktop's file manager; when none starts, "No file manager could be
/// started to show the folder F." goes to the log and to a box captioned title.
void ShowFolderOnDesktop(const QString& folder, const QString& title);
