/*
 * Walks a folder tree and lists the files a batch can convert, each with its kind of conversion
 * and its target folder. SearchSources takes folders from a stack, asks ConversionFor about each
 * file name and lets KeptTreeFolder work out the target when the tree is kept. Entries that cannot
 * be reached by path are gathered separately as problems. Both lists are sorted once the stack is
 * empty, so the order of the walk never shows in the result.
 */
#include "source_search.h"

#include "platform/audio_kinds.h"
#include "platform/file.h"
#include "platform/output_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

std::optional<Conversion> ConversionFor(const QString& path, ConvertTo to)
{
    if (platform::IsMp3Name(path) && to != ConvertTo::Mp3)
        return Conversion::ToWav;
    if (platform::IsPcmSourceName(path) && to != ConvertTo::Wav)
        return Conversion::ToMp3;
    return std::nullopt;
}

QString KeptTreeFolder(const QString& root, const QString& source, const QString& outputDir)
{
    // The folder of the source is measured, so its file name drops out. The source must lie below
    // root: otherwise the relative path starts with ".." and cleanPath would lead out of
    // outputDir.
    const QString below = QDir(QFileInfo(root).absoluteFilePath()).relativeFilePath(QFileInfo(source).path());
    return below == QLatin1String(".") ? QDir::cleanPath(outputDir)
                                       : QDir::cleanPath(outputDir + QLatin1Char('/') + below);
}

SourceSearch SearchSources(const QString& folder, ConvertTo to, const QString& outputDir, bool keepTree)
{
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Stays empty without an outputDir or when it has no identity; then no folder is excluded.
    const std::optional<platform::FileIdentity> output =
        outputDir.isEmpty() ? std::nullopt : platform::IdentityOf(outputDir);
    const auto isOutput = [&output](const QString& path) {
        const auto identity = output ? platform::IdentityOf(path) : std::nullopt;
        return identity && identity->device == output->device && identity->inode == output->inode;
    };
    SourceSearch search;
    std::vector<QString> pending{root};
    while (!pending.empty()) {
        const QString current = std::move(pending.back());
        pending.pop_back();
        for (const QFileInfo& entry :
             QDir(current).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            const QString path = entry.absoluteFilePath();
            if (entry.isDir()) {
                // A linked folder could lead back up the tree and keep the walk going forever.
                // Only subfolders are tested against the output, so a search started in outputDir
                // itself still runs.
                if (!entry.isSymLink() && !isOutput(path))
                    pending.push_back(path);
            } else if (const std::optional<Conversion> kind = ConversionFor(path, to)) {
                search.found.push_back(
                    {path, *kind, outputDir.isEmpty() || !keepTree ? QString() : KeptTreeFolder(root, path, outputDir)});
            }
        }
        for (const platform::UnreachableEntry& entry : platform::UnreachableEntries(current)) {
            // Such a folder is reported whatever it holds, a file only when its name fits the
            // direction.
            if (entry.folder)
                search.problems.push_back(
                    {entry.shownPath, QStringLiteral("a folder whose name is not UTF-8 is not searched")});
            else if (ConversionFor(entry.shownPath, to))
                search.problems.push_back(
                    {entry.shownPath, QStringLiteral("a file whose name is not UTF-8 cannot be converted; "
                                                     "rename it")});
        }
    }
    std::sort(search.found.begin(), search.found.end(),
              [](const FoundSource& a, const FoundSource& b) { return a.path < b.path; });
    std::sort(search.problems.begin(), search.problems.end(),
              [](const SearchProblem& a, const SearchProblem& b) { return a.shownPath < b.shownPath; });
    return search;
}

std::vector<FoundSource> FindSources(const QString& folder, ConvertTo to, const QString& outputDir)
{
    return SearchSources(folder, to, outputDir).found;
}
