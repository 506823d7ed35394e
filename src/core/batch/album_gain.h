#pragma once

#include "core/audio/loudness.h"
#include "core/base/result.h"
#include "core/io/output_file.h"

#include <QString>

#include <cstdint>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/// A converted MP3 of an album, waiting under its temporary name until the album is measured.
struct HeldOutput {
    size_t index = 0;  // the file's place in the batch's plan
    QString target;
    std::unique_ptr<platform::OutputFile> file;
    std::shared_ptr<const TrackLoudness> loudness;
    Result<void> albumGain = Result<void>::Done();  // written, or why it could not be; Done when not needed
};

/// The album gain of a batch: files that share an album tag and album artist (or, without an
/// album artist, artist) are measured together. Each of their MP3s waits, complete but under its
/// temporary name, until the last of them is converted; then each is given the album's
/// ReplayGain values and handed back to be put in place, so that no output of an album is ever in
/// place without them. An album with a file that was not converted (failed, skipped, or left by a
/// cancel) is incomplete: its outputs are handed back as they are, with their track gain only.
/// Files without an album tag are no album. Called from the batch's worker threads.
class AlbumGains {
public:
    /// The album of a source, as the batch groups files (read from its tags); empty for none.
    static QString AlbumOf(const QString& source);

    /// More files than this sharing their album are a library, not an album: they get no album
    /// gain, and their measurements are not kept (each takes a few hundred kilobytes).
    static constexpr size_t kMostTracks = 100;

    /// albums: the album of each file of the batch by its place in the plan, each album a number
    /// of its own (AlbumOf's names told apart); 0 for a file that belongs to none. An album of
    /// one file is no album, nor one of more than kMostTracks.
    explicit AlbumGains(std::vector<uint32_t> albums);

    /// Outputs that may wait at once, each with its temporary file open and named in the table
    /// a termination signal empties (which has room for these beside every worker's own files).
    static constexpr size_t kMostWaiting = 160;

    /// Whether the file at index, once converted, is to wait for the rest of its album. An
    /// album's first file takes room for all of its tracks; when there is none, the album gets
    /// no album gain and none of its files waits.
    bool Waits(size_t index);
    /// A file converted and held (held.file is its output, not yet in place): the outputs now
    /// ready to be put in place. None while its album waits for more; the whole album, each with
    /// the album's values written (or a problem said), when it was the last; itself alone when
    /// its album can no longer be complete; itself and what its album held, as they are, when it
    /// has no loudness (nothing was measured).
    std::vector<HeldOutput> Converted(HeldOutput held);
    /// The file at index will not be converted: its album gets no album gain, and the outputs it
    /// held are handed back, as they are, to be put in place.
    std::vector<HeldOutput> Left(size_t index);
    /// Every output still held (the albums a cancel left incomplete), as they are.
    std::vector<HeldOutput> TakeAll();

private:
    struct Album {
        size_t tracks = 0;
        bool waiting = false;  // its tracks' room is taken
        size_t remaining = 0;
        std::vector<HeldOutput> held;
    };
    /// Gives back the room an album's tracks took (m_mutex held).
    void LetGoOf(const Album& album);

    std::mutex m_mutex;
    std::vector<uint32_t> m_albumOf;     // by plan index: a few bytes a file of a large batch
    std::map<uint32_t, Album> m_albums;  // the albums still to be complete; guarded by m_mutex
    size_t m_waiting = 0;               // room taken by the albums waiting; guarded by m_mutex
};
