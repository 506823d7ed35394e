// The check a converted file passes before its source may go.
#include "core/convert/target_check.h"

#include "core/mpeg/stream_end.h"
#include "core/audio/audio_kinds.h"
#include "core/audio/flac_length.h"
#include "core/audio/ogg_chain.h"
#include "core/audio/pcm_source.h"
#include "core/io/source_type.h"

#include <QFileInfo>

#include <cmath>
#include <functional>
#include <optional>

namespace {

QString Seconds(double seconds)
{
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 3);
}

// An MP3's samples as a conversion decodes them: up to the end of its stream.
Result<platform::PlayingTime> ExactPlayingTime(const QString& path)
{
    return platform::ExactPlayingTime(path, platform::IsMp3Name(path) ? stream_end::Mp3StreamEnd(path) : -1);
}

// A file's playing time as a decoder other than the run's measures it, for the source and for a
// target the run did not decode itself. libsndfile, which reads Ogg Vorbis files for the run,
// sees a chained file's first stream only; libvorbisfile and libopusfile decode every stream to
// its end. A FLAC file, which may state no length or a wrong one (a target cut short keeps the
// length its header was given), is decoded to its end by a libFLAC pass of its own. WAV and AIFF
// files state their length in their headers, which libsndfile bounds by the file's size.
Result<platform::PlayingTime> DecodedPlayingTime(const QString& source)
{
    Result<double> seconds = Result<double>::Failed({});
    switch (platform::SniffSourceType(source)) {
    case platform::SourceType::Flac: seconds = platform::DecodedFlacSeconds(source, false); break;
    case platform::SourceType::OggFlac: seconds = platform::DecodedFlacSeconds(source, true); break;
    case platform::SourceType::OggVorbis:
    case platform::SourceType::Opus: seconds = platform::DecodedOggSeconds(source); break;
    default: return ExactPlayingTime(source);
    }
    if (!seconds)
        return Result<platform::PlayingTime>::Failed(seconds.Reason());
    return platform::PlayingTime{*seconds, 0};
}

// The target's playing time set against what it should be, as expectedTime reads it.
Result<void> CheckedTime(const QString& target, const std::optional<platform::PlayingTime>& decodedTime,
                         const std::function<Result<platform::PlayingTime>()>& expectedTime)
{
    const auto fails = [](QString why) { return Result<void>::Failed(std::move(why)); };
    if (!QFileInfo(target).isFile())
        return fails(QStringLiteral("its output %1 is missing").arg(target));
    const Result<platform::PlayingTime> targetTime = decodedTime ? *decodedTime : DecodedPlayingTime(target);
    if (!targetTime)
        return fails(QStringLiteral("its output %1 cannot be read back: %2").arg(target, targetTime.Reason()));
    const Result<platform::PlayingTime> sourceTime = expectedTime();
    if (!sourceTime)
        return fails(QStringLiteral("its playing time cannot be read: %1").arg(sourceTime.Reason()));
    // An MP3 that does not say its encoder's delay and padding counts them as playing time.
    const double allowed = kPlayingTimeTolerance + targetTime->slack + sourceTime->slack;
    if (std::abs(targetTime->seconds - sourceTime->seconds) > allowed)
        return fails(QStringLiteral("its output %1 plays %2, the original %3")
                         .arg(target, Seconds(targetTime->seconds), Seconds(sourceTime->seconds)));
    return Result<void>::Done();
}

}  // namespace

Result<void> CheckTarget(const QString& source, const QString& target,
                         const std::optional<platform::PlayingTime>& decodedTime)
{
    return CheckedTime(target, decodedTime, [&source] { return DecodedPlayingTime(source); });
}

Result<void> CheckTrack(const CueTrack& track, const QString& target,
                        const std::optional<platform::PlayingTime>& decodedTime)
{
    return CheckedTime(target, decodedTime, [&track]() -> Result<platform::PlayingTime> {
        const double start = double(track.start) / double(kCueFramesPerSecond);
        if (track.end >= 0)
            return platform::PlayingTime{double(track.end) / double(kCueFramesPerSecond) - start, 0};
        // The last track runs to the image's end, however long the image turns out to be.
        Result<platform::PlayingTime> image = DecodedPlayingTime(track.file);
        if (image)
            image->seconds -= start;
        return image;
    });
}
