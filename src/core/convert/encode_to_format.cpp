// The encoding run into the formats whose tags follow the audio: FLAC, Opus, Ogg Vorbis and WAV.
#include "core/io/log.h"
#include "core/audio/loudness.h"
#include "core/tags/tag_transfer.h"
#include "core/convert/transcoder.h"
#include "core/tags/written_tags.h"
#include "core/audio/audio_encoder.h"
#include "core/convert/encode_chunks.h"
#include "core/convert/written_audio.h"
#include "core/audio/audio_source_reader.h"
#include "core/io/output_file.h"
#include "core/io/source_type.h"

#include <QFile>

#include <optional>
#include <vector>

namespace {

constexpr int64_t kChunkFrames = 4096;

// The source kind that is the target's format already, and so is copied rather than encoded.
std::optional<platform::SourceType> SameFormat(Conversion conversion)
{
    switch (conversion) {
    case Conversion::ToFlac: return platform::SourceType::Flac;
    case Conversion::ToOpus: return platform::SourceType::Opus;
    case Conversion::ToOgg: return platform::SourceType::OggVorbis;
    default: return std::nullopt;  // a WAV is never asked to become a WAV
    }
}

Result<platform::EncoderHandle> OpenEncoder(platform::OutputFile& out, Conversion conversion,
                                            const platform::PcmShape& shape, const EncoderSettings& settings)
{
    using setting_values::kFlacLevel, setting_values::kOpusBitRate, setting_values::kVorbisQuality;
    switch (conversion) {
    case Conversion::ToFlac: return platform::OpenFlacEncoder(out, shape, kFlacLevel.Clamped(settings.flacLevel));
    case Conversion::ToOpus: return platform::OpenOpusEncoder(out, shape, kOpusBitRate.Clamped(settings.opusBitRate));
    case Conversion::ToOgg:
        return platform::OpenVorbisEncoder(out, shape, kVorbisQuality.Clamped(settings.vorbisQuality));
    case Conversion::ToWav: return platform::OpenWavEncoder(out, shape);
    case Conversion::ToMp3: break;
    }
    return Result<platform::EncoderHandle>::Failed(QStringLiteral("MP3s are made by their own run"));
}

// The most channels each format is written with; a source of more is mixed down to stereo. An
// MP3 holds two.
int MostChannels(Conversion conversion)
{
    switch (conversion) {
    case Conversion::ToFlac: return 8;
    case Conversion::ToOpus:
    case Conversion::ToOgg: return 255;
    case Conversion::ToWav: return 65535;
    case Conversion::ToMp3: break;
    }
    return 2;
}

}  // namespace

RunResult Transcoder::CopySource(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(CannotRead(source, in.errorString()));
    platform::OutputFile& out = NewOutput();
    if (!out.Open(target))
        return Fail(QStringLiteral("Cannot create %1: %2").arg(target, out.ErrorText()));
    const qint64 size = in.size();
    QByteArray chunk;
    for (qint64 done = 0;;) {
        chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (Cancelled())
            return Fail(QStringLiteral("Conversion of %1 stopped").arg(source));
        if (!out.Write(chunk.constData(), chunk.size()))
            return Fail(CannotWrite(target, out.ErrorText()));
        done += chunk.size();
        if (size > 0)
            Progress(int(std::min<qint64>(done * 100 / size, 100)));
    }
    if (in.error() != QFileDevice::NoError)
        return Fail(CannotRead(source, in.errorString()));
    if (!out.Commit())
        return Fail(CannotWrite(target, out.ErrorText()));
    return RunResult::Done();
}

RunResult Transcoder::EncodeFormat(const QString& source, const QString& target, Conversion conversion,
                               const EncoderSettings& settings)
{
    if (platform::IsSameFile(source, target))
        return Fail(QStringLiteral("Refused to convert %1: the target %2 is the source file itself").arg(source, target));
    // A file rewritten while it is read is no source to trust: its size and time tell.
    const std::optional<platform::FileIdentity> before = platform::IdentityOf(source);
    platform::AudioSourceReader wav;
    if (RunResult opened = OpenSource(wav, source, MostChannels(conversion)); !opened)
        return opened;
    const QString named = SourceName(wav, source);
    if (const auto same = SameFormat(conversion); same && !settings.reencode && !m_track
                                                  && platform::SniffSourceType(source) == *same) {
        Note("%s is %s already; it is copied as it is", source, FormatName(conversion),
             QStringLiteral("copied as it is: it is %1 already").arg(FormatName(conversion)));
        return CopySource(source, target);
    }

    CarriedTags tags = m_copyTags ? SourceTags(source) : CarriedTags{};

    // Every channel kept, in the order the format fixes for them where it fixes one.
    const platform::ChannelPlan channels = platform::PlanChannels(
        wav.Layout(), wav.Channels(),
        conversion == Conversion::ToOpus || conversion == Conversion::ToOgg ? platform::ChannelOrder::Vorbis
                                                                            : platform::ChannelOrder::Wave);
    if (conversion == Conversion::ToFlac && wav.Channels() > 2 && channels.layout != platform::FlacLayout(wav.Channels()))
        if (const uint32_t mask = platform::WaveMaskOf(channels.layout); mask != 0)
            tags.SetText(QLatin1String(platform::kChannelMaskComment), QStringLiteral("0x%1").arg(mask, 4, 16, QLatin1Char('0')));
    if (conversion == Conversion::ToOgg && wav.Channels() > 2 && channels.layout != platform::VorbisLayout(wav.Channels()))
        WriteLogStrings("%s: its %s channels are in no order Ogg Vorbis knows; they are written in the source's order",
                        source, QString::number(wav.Channels()));

    platform::OutputFile& out = NewOutput();
    if (!out.Open(target))
        return Fail(QStringLiteral("Cannot create %1: %2").arg(target, out.ErrorText()));
    // A float or lossy source has no depth of its own (0).
    const platform::PcmShape shape{wav.SampleRate(), wav.Channels(),
                                   wav.SourcePrecision() == platform::SamplePrecision::Float ? 0 : wav.BitsPerSample(),
                                   wav.Frames(), channels.layout};
    auto encoder = OpenEncoder(out, conversion, shape, settings);
    if (!encoder)
        return Fail(QStringLiteral("Cannot encode %1: %2").arg(source, encoder.Reason()));
    platform::AudioEncoder& sink = **encoder;
    // A lossless file holds exactly the samples its encoder keeps: measured as they are encoded,
    // it need not be decoded again. Deeper than 24 bits it is, as a player decodes it to floats,
    // which do not hold every bit.
    std::shared_ptr<TrackLoudness> alongside;
    const int kept = sink.KeptBits();
    if (m_replayGain && out.Seekable() && (conversion == Conversion::ToFlac || conversion == Conversion::ToWav)
        && (kept == 32 ? sink.Precision() == platform::SamplePrecision::Float : kept > 0 && kept <= 24)) {
        alongside = std::make_shared<TrackLoudness>(shape.channels, shape.rate, false, shape.layout);
        if (!alongside->Valid())
            alongside.reset();
    }

    // One chunk at a time in the type the encoder takes: integers keep every bit of a lossless
    // source, floats keep what a lossy encoder can use.
    const EncodeChunks loop{wav,
                            sink,
                            out,
                            [this](int p) { Progress(p); },
                            [this] { return Cancelled(); },
                            source,
                            named,
                            target,
                            kChunkFrames,
                            false,
                            &channels,
                            1,
                            alongside.get()};
    const Result<int64_t> encoded = loop.Run();
    if (!encoded)
        return Fail(encoded.Reason());
    if (platform::IdentityOf(source) != before)
        return Fail(CannotRead(named, QStringLiteral("it changed on disk while it was read")));
    if (*encoded < wav.Frames())
        Note("%s ends after fewer frames than its header says (%s)", source, QString::number(*encoded),
             QStringLiteral("shorter than its header: converted to its last sample"));
    if (const Result<void> finished = sink.Finish(); !finished)
        return Fail(CannotWrite(target, finished.Reason()));
    Progress(100);

    // Tags and gain go in once the audio is whole; a pipe cannot be gone back to.
    if (out.Seekable()) {
        if (!out.Close())
            return Fail(CannotWrite(target, out.ErrorText()));
        std::shared_ptr<TrackLoudness> measured = std::move(alongside);
        if (m_replayGain && !measured) {
            Result<std::shared_ptr<TrackLoudness>> written = MeasureWrittenFile(out.WritePath());
            if (!written)
                return Fail(QStringLiteral("Cannot measure the loudness of %1: %2").arg(target, written.Reason()));
            measured = std::move(*written);
        }
        const std::optional<ReplayGainValue> gain = measured ? measured->Track() : std::nullopt;
        if (const Result<void> tagged = WriteTagsInto(out.WritePath(), conversion, tags, gain); !tagged)
            return Fail(CannotWrite(target, tagged.Reason()));
        // Its playing time is not handed on: the tags were written after the measuring, by a
        // library that does not say when a write fails (a full disk), so the check before a source
        // goes reads the file as it is now.
        m_loudness = std::move(measured);
    }
    // An album's file waits, complete, for the album gain (see SetHoldOutput).
    if (!(m_holdOutput && out.Seekable()) && !out.Commit())
        return Fail(CannotWrite(target, out.ErrorText()));
    return RunResult::Done();
}
