#include "source_search.h"

#include "platform/audio_kinds.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

std::optional<JobKind> JobKindFor(const QString& path, ConvertTo to)
{
    if (platform::IsMp3Name(path) && to != ConvertTo::Mp3)
        return kJobMp3ToWav;
    if (platform::IsPcmSourceName(path) && to != ConvertTo::Wav)
        return kJobWavToMp3;
    return std::nullopt;
}

QString KeptTreeFolder(const QString& root, const QString& source, const QString& outputDir)
{
    const QString below = QDir(QFileInfo(root).absoluteFilePath()).relativeFilePath(QFileInfo(source).path());
    return below == QLatin1String(".") ? QDir::cleanPath(outputDir)
                                       : QDir::cleanPath(outputDir + QLatin1Char('/') + below);
}

std::vector<FoundSource> FindSources(const QString& folder, ConvertTo to, const QString& outputDir)
{
    const QDir root(QFileInfo(folder).absoluteFilePath());
    std::vector<FoundSource> found;
    QDirIterator it(root.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const std::optional<JobKind> kind = JobKindFor(path, to);
        if (!kind)
            continue;
        found.push_back(
            {path, *kind, outputDir.isEmpty() ? QString() : KeptTreeFolder(root.path(), path, outputDir)});
    }
    std::sort(found.begin(), found.end(),
              [](const FoundSource& a, const FoundSource& b) { return a.path < b.path; });
    return found;
}
