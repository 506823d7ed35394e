/*
 * Copies at most one cover image from a source's folder into a target folder, keeping the file's
 * own spelling. The source is listed once, then the listing is searched by name and type in order
 * of preference, and the first usable match settles the outcome.
 */
#include "core/tags/folder_cover.h"

#include "core/io/log.h"
#include "core/io/file.h"
#include "core/io/output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString CopyFolderCover(const QString& sourceFolder, const QString& targetFolder)
{
    const QDir source(sourceFolder);
    // An empty path would make QDir mean the current directory.
    if (sourceFolder.isEmpty() || targetFolder.isEmpty() || platform::IsSameFile(sourceFolder, targetFolder))
        return {};
    // The names players and file managers look for, best first.
    static const QStringList kNames = {QStringLiteral("cover"), QStringLiteral("folder"), QStringLiteral("front"),
                                       QStringLiteral("album"), QStringLiteral("albumart")};
    static const QStringList kTypes = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    const QStringList present = source.entryList(QDir::Files);  // no links to folders, no hidden files
    // The name outranks the type: cover.png is taken before folder.jpg.
    for (const QString& name : kNames)
        for (const QString& type : kTypes)
            for (const QString& file : present) {
                if (file.compare(name + QLatin1Char('.') + type, Qt::CaseInsensitive) != 0)
                    continue;
                const QString from = source.filePath(file);
                if (!platform::SpecialFileKind(from).isEmpty())
                    continue;  // a FIFO by that name is never opened
                const QString to = QDir(targetFolder).filePath(file);
                // Ends the search instead of trying the next candidate, so a less preferred image
                // is not added beside a cover already there.
                if (QFileInfo::exists(to))
                    return {};
                if (!QFile::copy(from, to)) {
                    WriteLogStrings("Cannot copy the cover %s to %s", from, to);
                    return {};
                }
                return to;
            }
    return {};
}
