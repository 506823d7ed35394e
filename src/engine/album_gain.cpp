/*
 * Groups a batch's files into albums and writes one common gain into an album's files when the
 * last of them is converted. AlbumOf gives each source a key, the constructor counts how many
 * files share a key, and Converted counts down from there while collecting the measurements. The
 * worker that brings a count to zero does the writing.
 */
#include "album_gain.h"

#include "engine/log.h"
#include "engine/replay_gain_tags.h"
#include "platform/file.h"
#include "tageditor/taglib_text.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

QString AlbumGains::AlbumOf(const QString& source)
{
    // Only the album's names are wanted here, not everything a conversion carries. A FIFO is not
    // opened: it would hold the batch until a writer came.
    const bool regular = platform::SpecialFileKind(source).isEmpty();
    // The false tells TagLib not to read the audio properties, as only tags are used here.
    const TagLib::FileRef file = regular ? TagLib::FileRef(QFile::encodeName(source).constData(), false)
                                         : TagLib::FileRef();
    if (!file.isNull()) {
        const TagLib::PropertyMap properties = file.file()->properties();
        const auto first = [&properties](const char* key) {
            const auto it = properties.find(key);
            return it == properties.end() || it->second.isEmpty() ? QString()
                                                                  : ToQString(it->second.front()).trimmed();
        };
        // Without an album artist, a title many albums share ("Greatest Hits", "Live") is told
        // apart by the folder the album lies in.
        if (const QString album = first("ALBUM"); !album.isEmpty()) {
            const QString artist = first("ALBUMARTIST");
            return QStringLiteral("album\n%1\n%2").arg(artist.isEmpty() ? QFileInfo(source).absolutePath() : artist, album);
        }
    }
    // The "album" and "folder" prefixes keep the two sorts of key apart, so a tagged file never
    // joins a group of untagged ones.
    return QStringLiteral("folder\n%1").arg(QFileInfo(source).absolutePath());
}

AlbumGains::AlbumGains(std::vector<QString> albums) : m_albumOf(std::move(albums))
{
    std::map<QString, size_t> counts;
    for (const QString& album : m_albumOf)
        if (!album.isEmpty())
            ++counts[album];
    // A key that occurs once or more than kMostTracks times gets no entry, so Converted drops its
    // measurements at once: 12 files start with remaining 12, 101 files get nothing.
    for (const auto& [album, count] : counts)
        if (count > 1 && count <= kMostTracks)
            m_albums[album].remaining = count;
}

void AlbumGains::Converted(size_t index, const QString& target, std::shared_ptr<const TrackLoudness> loudness)
{
    // Returning without counting down leaves the album incomplete for good, so its gain is never
    // written.
    if (index >= m_albumOf.size() || !loudness)
        return;
    std::vector<std::pair<QString, std::shared_ptr<const TrackLoudness>>> tracks;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_albums.find(m_albumOf[index]);
        if (it == m_albums.end())
            return;
        Album& album = it->second;
        album.tracks.emplace_back(target, std::move(loudness));
        if (--album.remaining > 0)
            return;
        // Taking the tracks out under the lock leaves them to this thread alone; measuring and
        // writing then run without holding up the other workers.
        tracks = std::move(album.tracks);
        m_albums.erase(it);
    }
    std::vector<const TrackLoudness*> measured;
    for (const auto& track : tracks)
        measured.push_back(track.second.get());
    const std::optional<ReplayGainValue> album = TrackLoudness::Album(measured);
    if (!album)
        return;  // silence throughout
    // A file that cannot be written is logged, and the rest still get the value.
    for (const auto& [path, track] : tracks) {
        QString problem;
        if (!WriteReplayGainInPlace(path, {std::nullopt, album}, OtherReplayGain::Keep, problem))
            WriteLogStrings("Cannot write the album gain into %s: %s", path, problem);
    }
}
