#pragma once

#include "engine/loudness.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/// The album gain of a batch: files that share an album (their album tag and album artist, or
/// without an album tag their source folder) are measured together, and each of their MP3s is
/// given the album's ReplayGain values once the last of them is converted. An album with a file
/// that was not converted (failed, skipped, or left by a cancel) is incomplete and gets none.
/// Called from the batch's worker threads.
class AlbumGains {
public:
    /// The album of a source, as the batch groups files (read from its tags).
    static QString AlbumOf(const QString& source);

    /// More files than this sharing a tag or a folder are a library, not an album: they get no
    /// album gain, and their measurements are not kept (each takes a few hundred kilobytes).
    static constexpr size_t kMostTracks = 100;

    /// albums: the album of each file of the batch by its place in the plan; empty for a file
    /// that belongs to none. An album of one file is no album, nor one of more than kMostTracks.
    explicit AlbumGains(std::vector<QString> albums);

    /// A file converted to target with the loudness its run measured; when it was its album's
    /// last file, the album's values are written into every file of the album before this
    /// returns.
    void Converted(size_t index, const QString& target, std::shared_ptr<const TrackLoudness> loudness);

private:
    struct Album {
        size_t remaining = 0;
        std::vector<std::pair<QString, std::shared_ptr<const TrackLoudness>>> tracks;
    };
    std::mutex m_mutex;
    std::vector<QString> m_albumOf;        // by plan index
    std::map<QString, Album> m_albums;     // guarded by m_mutex
};
