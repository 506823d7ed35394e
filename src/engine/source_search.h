#pragma once

#include "engine/batch_job.h"

#include <QString>

#include <optional>
#include <vector>

/// What a batch is asked to make: MP3s, WAVs, or of each file the other kind.
enum class ConvertTo { Auto, Mp3, Wav };

/// The job a source takes under a direction, by its name: an MP3 becomes a WAV, a WAV (or FLAC,
/// AIFF, Ogg) an MP3.
/// nullopt when the direction does not take it (an MP3 asked to become an MP3) or it is of no
/// kind we read.
std::optional<JobKind> JobKindFor(const QString& path, ConvertTo to);

/// A source found below a folder and where its target goes.
struct FoundSource {
    QString path;
    JobKind kind;
    QString targetFolder;  // empty: the output options decide
};

/// Where a source found below root goes when the tree is kept under outputDir: root/a/b.wav goes
/// to outputDir/a, root/c.wav to outputDir.
QString KeptTreeFolder(const QString& root, const QString& source, const QString& outputDir);

/// The files below folder, searched recursively and sorted by path, that the direction takes;
/// hidden files are left out. With outputDir each keeps its place in the tree: folder/a/b.wav
/// goes to outputDir/a/.
std::vector<FoundSource> FindSources(const QString& folder, ConvertTo to, const QString& outputDir = {});
