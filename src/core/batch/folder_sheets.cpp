#include "core/batch/folder_sheets.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Clean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whether folder is inner or the folder itself, or one of those around it.
bool OnTheWay(const QString& folder, const QString& inner)
{
    return inner == folder
           || inner.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

}  // namespace

FolderSheets::Folder& FolderSheets::Of(const QString& folder)
{
    // A search goes down one folder at a time: the folders it has left are done with.
    std::erase_if(m_folders, [&folder](const auto& known) { return !OnTheWay(known.first, folder); });
    if (const auto known = m_folders.find(folder); known != m_folders.end())
        return known->second;
    Folder& sheets = m_folders[folder];
    const QDir dir(folder);
    // Sheets are ".cue" in any case; the name filter of QDir ignores case.
    for (const QString& name :
         dir.entryList({QStringLiteral("*.cue")}, QDir::Files | QDir::Readable, QDir::Name)) {
        const QString sheet = dir.filePath(name);
        if (!IsCueSheetName(sheet))
            continue;
        std::optional<Result<std::vector<ListedTrack>>> tracks = ListedTracksOf(sheet);
        if (!tracks)
            continue;
        if (*tracks)
            for (const ListedTrack& track : **tracks)
                sheets.images.insert(Clean(track.track->file));
        sheets.sheets.emplace(sheet, std::move(*tracks));
    }
    return sheets;
}

bool FolderSheets::IsImageOfSheet(const QString& file)
{
    const QString path = Clean(file);
    return Of(QFileInfo(path).path()).images.contains(path);
}

Result<std::vector<ListedTrack>> FolderSheets::TracksOf(const QString& sheet)
{
    const QString path = Clean(sheet);
    Folder& folder = Of(QFileInfo(path).path());
    if (const auto known = folder.sheets.find(path); known != folder.sheets.end())
        return known->second;
    // Not among those the folder listed (a name QDir sees otherwise): read as it is.
    std::optional<Result<std::vector<ListedTrack>>> tracks = ListedTracksOf(path);
    return tracks ? std::move(*tracks)
                  : Result<std::vector<ListedTrack>>::Failed(QStringLiteral("it is no CUE sheet"));
}
