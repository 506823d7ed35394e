#include "core/batch/album_gain.h"

#include "core/io/log.h"
#include "core/tags/prescanned_tag_file.h"
#include "core/tags/replay_gain_tags.h"
#include "core/tags/written_tags.h"
#include "core/io/file.h"
#include "core/tags/taglib_text.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

QString AlbumGains::AlbumOf(const QString& source)
{
    // Only the album's names are wanted here, not everything a conversion carries. A FIFO is not
    // opened: it would hold the batch until a writer came.
    const bool regular = platform::SpecialFileKind(source).isEmpty();
    const std::unique_ptr<PrescannedTagFile> stream = regular ? std::make_unique<PrescannedTagFile>(source) : nullptr;
    const TagLib::FileRef file = stream ? TagLib::FileRef(stream.get(), false) : TagLib::FileRef();
    if (file.isNull())
        return {};
    const TagLib::PropertyMap properties = file.file()->properties();
    const auto first = [&properties](const char* key) {
        const auto it = properties.find(key);
        return it == properties.end() || it->second.isEmpty() ? QString() : ToQString(it->second.front()).trimmed();
    };
    // Singles (no album tag) share no album, whatever folder they lie in.
    const QString album = first("ALBUM");
    if (album.isEmpty())
        return {};
    // A title many albums share ("Greatest Hits", "Live") is told apart by its artist; with no
    // artist at all, by the folder the album lies in.
    QString artist = first("ALBUMARTIST");
    if (artist.isEmpty())
        artist = first("ARTIST");
    if (artist.isEmpty())
        return QStringLiteral("folder\n%1\n%2").arg(QFileInfo(source).absolutePath(), album);
    return QStringLiteral("album\n%1\n%2").arg(artist, album);
}

AlbumGains::AlbumGains(std::vector<uint32_t> albums) : m_albumOf(std::move(albums))
{
    std::map<uint32_t, size_t> counts;
    for (const uint32_t album : m_albumOf)
        if (album != 0)
            ++counts[album];
    for (const auto& [album, count] : counts)
        if (count > 1 && count <= kMostTracks)
            m_albums[album].tracks = m_albums[album].remaining = count;
}

bool AlbumGains::Waits(size_t index)
{
    if (index >= m_albumOf.size())
        return false;
    std::lock_guard lock(m_mutex);
    const auto it = m_albums.find(m_albumOf[index]);
    if (it == m_albums.end())
        return false;
    Album& album = it->second;
    if (!album.waiting) {
        // Nothing of it waits yet: past the room, it is no album rather than files failing for
        // want of a temporary file.
        if (m_waiting + album.tracks > kMostWaiting) {
            m_albums.erase(it);
            return false;
        }
        m_waiting += album.tracks;
        album.waiting = true;
    }
    return true;
}

void AlbumGains::LetGoOf(const Album& album)
{
    if (album.waiting)
        m_waiting -= album.tracks;
}

std::vector<HeldOutput> AlbumGains::Converted(HeldOutput held)
{
    std::vector<HeldOutput> tracks;
    {
        std::lock_guard lock(m_mutex);
        const auto it = held.index < m_albumOf.size() ? m_albums.find(m_albumOf[held.index]) : m_albums.end();
        if (it == m_albums.end()) {
            tracks.push_back(std::move(held));
            return tracks;  // no album (any longer): put in place as it is
        }
        Album& album = it->second;
        if (!held.loudness) {
            // Not measured, so the album cannot be: what it held goes in place with this one.
            tracks = std::move(album.held);
            tracks.push_back(std::move(held));
            LetGoOf(album);
            m_albums.erase(it);
            return tracks;
        }
        album.held.push_back(std::move(held));
        if (--album.remaining > 0)
            return {};
        tracks = std::move(album.held);
        LetGoOf(album);
        m_albums.erase(it);
    }
    std::vector<const TrackLoudness*> measured;
    for (const HeldOutput& track : tracks)
        measured.push_back(track.loudness.get());
    const std::optional<ReplayGainValue> album = TrackLoudness::Album(measured);
    if (!album)
        return tracks;  // silence throughout
    for (HeldOutput& track : tracks) {
        // FLAC, Ogg Vorbis and Opus outputs wait closed, their tags written after the audio.
        const Result<bool> written = WriteAlbumGainInto(track.file->WritePath(), *album);
        if (!written)
            track.albumGain = Result<void>::Failed(written.Reason());
        if (!written || *written)
            continue;
        if (const Result<void> rewritten = WriteReplayGainInto(*track.file, {std::nullopt, album}, OtherReplayGain::Keep);
            !rewritten)
            track.albumGain = rewritten;
    }
    return tracks;
}

std::vector<HeldOutput> AlbumGains::Left(size_t index)
{
    if (index >= m_albumOf.size())
        return {};
    std::lock_guard lock(m_mutex);
    const auto it = m_albums.find(m_albumOf[index]);
    if (it == m_albums.end())
        return {};
    std::vector<HeldOutput> held = std::move(it->second.held);
    LetGoOf(it->second);
    m_albums.erase(it);
    return held;
}

std::vector<HeldOutput> AlbumGains::TakeAll()
{
    std::lock_guard lock(m_mutex);
    std::vector<HeldOutput> held;
    for (auto& [name, album] : m_albums)
        for (HeldOutput& output : album.held)
            held.push_back(std::move(output));
    m_albums.clear();
    m_waiting = 0;
    return held;
}
