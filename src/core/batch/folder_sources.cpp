#include "core/batch/folder_sources.h"

#include "core/batch/folder_sheets.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The tracks the direction takes: those whose image it would take.
std::vector<ListedTrack> TakenTracks(std::vector<ListedTrack> tracks, ConvertTo to)
{
    std::erase_if(tracks, [to](const ListedTrack& listed) { return !ConversionFor(listed.track->file, to); });
    return tracks;
}

}  // namespace

bool WalkFolderSources(const SourceWalk& walk, const FolderSourceCalls& calls)
{
    const QString root = QDir::cleanPath(QFileInfo(walk.folder).absoluteFilePath());
    const bool keptTree = !walk.outputDir.isEmpty() && walk.keepTree;
    FolderSheets sheets;
    // Listed in place of the file at path, when the direction takes any of them.
    const auto listTracks = [&](const QString& path, std::vector<ListedTrack> all) {
        std::vector<ListedTrack> tracks = TakenTracks(std::move(all), walk.to);
        if (tracks.empty())
            return;
        const Conversion conversion = *ConversionFor(tracks.front().track->file, walk.to);
        calls.source({{path, conversion, keptTree ? KeptTreeFolder(root, path, walk.outputDir) : QString()},
                      std::move(tracks)});
    };
    SourceWalk withSheets = walk;
    withSheets.sheet = [&](const QString& sheet) {
        Result<std::vector<ListedTrack>> tracks = sheets.TracksOf(sheet);
        if (tracks)
            listTracks(sheet, std::move(*tracks));
        else
            calls.unsplit({sheet, tracks.Reason()});
    };
    return WalkSources(
        withSheets,
        [&](FoundSource found) {
            // An album lists as its sheet's tracks, never also whole.
            if (sheets.IsImageOfSheet(found.path))
                return;
            if (auto own = ListedTracksOf(found.path)) {  // a FLAC that carries its sheet
                if (*own) {
                    listTracks(found.path, std::move(**own));
                    return;
                }
                calls.unsplit({found.path, own->Reason()});
            }
            calls.source({std::move(found)});
        },
        calls.problem);
}
