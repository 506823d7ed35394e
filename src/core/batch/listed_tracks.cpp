// Album images listed as their tracks: what a list shows of each and how its entry is known.
#include "core/batch/listed_tracks.h"

#include "core/audio/audio_kinds.h"
#include "core/audio/audio_source_reader.h"

#include <QFileInfo>

#include <algorithm>
#include <map>

namespace {

// What the list needs to know of an image: its length, to tell each track's.
struct ImageLength {
    int64_t frames = -1;  // -1: it does not say
    int64_t rate = 0;
    int64_t bytes = 0;
};

ImageLength LengthOf(const QString& image)
{
    platform::AudioSourceReader reader;
    if (!reader.Open(image) || !reader.FramesStated() || reader.SampleRate() <= 0)
        return {};
    return {reader.Frames(), reader.SampleRate(), QFileInfo(image).size()};
}

ListedTrack Listed(const QString& sheet, CueTrack track, const ImageLength& image)
{
    ListedTrack listed;
    listed.listedAs = TrackListedAs(sheet, track.number);
    listed.name = TrackShownName(track);
    if (image.frames > 0) {
        // Cut where the conversion cuts it: INDEX times in CD frames, at the image's own rate.
        const int64_t first = track.start * image.rate / kCueFramesPerSecond;
        const int64_t end = track.end < 0 ? image.frames : track.end * image.rate / kCueFramesPerSecond;
        const int64_t frames = std::max<int64_t>(std::min(end, image.frames) - first, 0);
        listed.seconds = frames / image.rate;
        listed.bytes = int64_t(double(image.bytes) * double(frames) / double(image.frames));
    }
    listed.track = std::make_shared<const CueTrack>(std::move(track));
    return listed;
}

}  // namespace

QString TrackShownName(const CueTrack& track)
{
    // Numbered as its target is ("3/12" is track 3), so that a row and its file read alike.
    const QStringList numbers = track.tags.value(QStringLiteral("TRACKNUMBER"));
    bool stated = false;
    const int statedNumber = numbers.isEmpty() ? 0 : numbers.first().section(u'/', 0, 0).trimmed().toInt(&stated);
    const int number = stated && statedNumber >= 0 ? statedNumber : track.number;
    const QStringList titles = track.tags.value(QStringLiteral("TITLE"));
    const QString title = titles.isEmpty() ? QString() : titles.first().trimmed();
    return QStringLiteral("%1 - %2")
        .arg(number, 2, 10, QLatin1Char('0'))
        .arg(title.isEmpty() ? QStringLiteral("Track") : title);
}

QString TrackListedAs(const QString& sheet, int number)
{
    return QStringLiteral("%1 (track %2)").arg(sheet).arg(number);
}

std::optional<Result<std::vector<ListedTrack>>> ListedTracksOf(const QString& path)
{
    using Tracks = Result<std::vector<ListedTrack>>;
    std::optional<Result<std::vector<CueTrack>>> sheet;
    if (IsCueSheetName(path))
        sheet = ReadCueSheet(path);
    else if (platform::IsPcmSourceName(path))
        sheet = EmbeddedCueSheet(path);
    if (!sheet)
        return std::nullopt;
    if (!*sheet)
        return Tracks::Failed(sheet->Reason());
    std::map<QString, ImageLength> images;
    std::vector<ListedTrack> listed;
    for (CueTrack& track : **sheet) {
        auto image = images.find(track.file);
        if (image == images.end())
            image = images.emplace(track.file, LengthOf(track.file)).first;
        listed.push_back(Listed(path, std::move(track), image->second));
    }
    return Tracks(std::move(listed));
}
