#pragma once

#include <QString>

/// Copies the cover image of a source's folder (cover.jpg, folder.png, front.jpg, … in any case)
/// into targetFolder under its own name, unless that folder is the source's or has a file of that
/// name already. Returns the copy's path; empty when nothing was copied (the log says why when a
/// copy failed).
QString CopyFolderCover(const QString& sourceFolder, const QString& targetFolder);
