#pragma once

#include <QString>
#include <QUrl>

/// Opens a page or a folder in the desktop's program for it; when none starts, failure goes to
/// the log and to a box captioned title.
void OpenOnDesktop(const QUrl& url, const QString& failure, const QString& title);
