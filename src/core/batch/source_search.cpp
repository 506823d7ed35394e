/*
 * Picks a file's conversion from its name, and walks a folder to hand out each source with that
 * conversion and its target folder. WalkSources passes sources, sheets and problems to callbacks
 * as the walk meets them, while SearchSources gathers sources and problems into lists. CUE sheets
 * are looked for only when the walk has a sheet callback, and SearchSources sets none.
 */
#include "core/batch/source_search.h"

#include "core/audio/audio_kinds.h"
#include "core/io/file.h"
#include "core/io/folder_walk.h"
#include "core/io/output_file.h"
#include "core/tags/cue_sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

std::optional<Conversion> ConversionFor(const QString& path, ConvertTo to)
{
    const bool mp3 = platform::IsMp3Name(path);
    const bool encoderSource = platform::IsPcmSourceName(path);
    switch (to) {
    // Auto goes on below the switch, where an MP3 becomes WAV and a PCM source becomes MP3.
    case ConvertTo::Auto: break;
    case ConvertTo::Mp3: return encoderSource ? std::optional(Conversion::ToMp3) : std::nullopt;
    case ConvertTo::Wav:
        // A suffix that starts with "wav" in any case is no source for WAV: x.WAV gives nothing,
        // x.mp3 gives ToWav.
        return mp3 || (encoderSource && !QFileInfo(path).suffix().startsWith(QLatin1String("wav"), Qt::CaseInsensitive))
                   ? std::optional(Conversion::ToWav)
                   : std::nullopt;
    case ConvertTo::Flac: return encoderSource ? std::optional(Conversion::ToFlac) : std::nullopt;
    case ConvertTo::Opus: return encoderSource ? std::optional(Conversion::ToOpus) : std::nullopt;
    case ConvertTo::Ogg: return encoderSource ? std::optional(Conversion::ToOgg) : std::nullopt;
    }
    if (mp3)
        return Conversion::ToWav;
    if (encoderSource)
        return Conversion::ToMp3;
    return std::nullopt;
}

QString KeptTreeFolder(const QString& root, const QString& source, const QString& outputDir)
{
    // With root /m and output /out, /m/A/x.flac gives "A" and so /out/A; a file right in /m gives
    // "." and so /out.
    const QString below = QDir(QFileInfo(root).absoluteFilePath()).relativeFilePath(QFileInfo(source).path());
    return below == QLatin1String(".") ? QDir::cleanPath(outputDir)
                                       : QDir::cleanPath(outputDir + QLatin1Char('/') + below);
}

bool WalkSources(const SourceWalk& walk, const std::function<void(FoundSource)>& found,
                 const std::function<void(SearchProblem)>& problem)
{
    const QString root = QDir::cleanPath(QFileInfo(walk.folder).absoluteFilePath());
    platform::WalkRequest request;
    request.root = root;
    const bool sheets = bool(walk.sheet);
    // The callback below dereferences ConversionFor unchecked because of this filter: a name
    // passes only with a conversion or as a sheet, and sheets are handled first there.
    request.wanted = [to = walk.to, sheets](const QString& name) {
        return ConversionFor(name, to).has_value() || (sheets && IsCueSheetName(name));
    };
    // The output folder is matched by identity, not spelling, so that files converted earlier are
    // not listed as sources.
    if (!walk.outputDir.isEmpty())
        request.leftOut = platform::IdentityOf(walk.outputDir);
    request.cancel = walk.cancel;
    request.counts = walk.counts;
    const bool keptTree = !walk.outputDir.isEmpty() && walk.keepTree;
    return platform::WalkFolder(
        request,
        [&](const QString& path) {
            // Listed all the same, or it would be missed without a word; but no file call
            // would reach it by this name.
            if (platform::PathTooLong(path))
                problem({platform::EscapedName(QFile::encodeName(path)), platform::PathTooLongReason()});
            else if (sheets && IsCueSheetName(path))
                walk.sheet(path);
            else
                found({path, *ConversionFor(path, walk.to),
                       keptTree ? KeptTreeFolder(root, path, walk.outputDir) : QString()});
        },
        [&](platform::WalkProblem walked) { problem({std::move(walked.shownPath), std::move(walked.reason)}); });
}

SourceSearch SearchSources(const QString& folder, ConvertTo to, const QString& outputDir, bool keepTree)
{
    SourceSearch search;
    WalkSources({folder, to, outputDir, keepTree},
                [&search](FoundSource found) { search.found.push_back(std::move(found)); },
                [&search](SearchProblem problem) { search.problems.push_back(std::move(problem)); });
    // Problems with equal paths keep the order they were met in; the found sources stay in walk
    // order.
    std::stable_sort(search.problems.begin(), search.problems.end(),
                     [](const SearchProblem& a, const SearchProblem& b) { return a.shownPath < b.shownPath; });
    return search;
}
