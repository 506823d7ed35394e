#include "core/convert/written_audio.h"

#include "core/audio/mp3_samples.h"

Result<WrittenAudio> MeasureWrittenMp3(const QString& path, bool forAlbum)
{
    QString error;
    // The meter is made once the decoder has said the stream's rate and channels: the first
    // chunk comes after that.
    std::shared_ptr<TrackLoudness> loudness;
    platform::Mp3Samples described;
    const bool decoded = platform::DecodeMp3Samples(
        path,
        [&](const float* samples, int64_t frames) {
            if (!loudness)
                loudness = std::make_shared<TrackLoudness>(described.channels, described.rate, forAlbum);
            loudness->Add(samples, frames);
        },
        described, error);
    if (!decoded)
        return Result<WrittenAudio>::Failed(error);
    if (!loudness || !loudness->Valid())
        return Result<WrittenAudio>::Failed(QStringLiteral("its loudness cannot be measured"));
    loudness->Finish();
    return WrittenAudio{std::move(loudness),
                        {double(described.frames) / described.rate, double(described.slackFrames) / described.rate}};
}
