// The encoding run: one source (WAV, FLAC, AIFF, Ogg Vorbis, Opus) into one MP3 file.
#include "engine/encoder_values.h"
#include "engine/log.h"
#include "engine/loudness.h"
#include "engine/replay_gain_tags.h"
#include "engine/tag_transfer.h"
#include "engine/transcoder.h"
#include "platform/lame_enc.h"
#include "platform/ogg_chain.h"
#include "platform/output_file.h"
#include "platform/audio_source_reader.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr char kReadFailed[] = "Cannot read %s: %s";
constexpr char kWriteFailed[] = "Cannot write %s: %s";

// "1:05" (minutes unbounded).
QString MinutesSeconds(int64_t frames, int rate)
{
    const int64_t seconds = rate > 0 ? frames / rate : 0;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Reads the source chunk by chunk in one sample type and encodes it into the output.
struct EncodeLoop {
    platform::AudioSourceReader& wav;
    platform::HBE_STREAM stream;
    platform::OutputFile& out;
    uint32_t chunkSamples;
    std::vector<uint8_t>& output;
    std::function<void(int)> progress;
    std::function<bool()> cancelled;
    TrackLoudness* loudness;  // measures what the encoder is given; null when nothing is measured

    // Returns the failure's log format (with the reason in problem), or null when every sample
    // was encoded; framesRead says how many.
    template <typename Sample>
    const char* Run(QString& problem, int64_t& framesRead) const
    {
        std::vector<Sample> input(chunkSamples);
        const int channels = wav.Channels();
        const int64_t chunkFrames = chunkSamples / uint32_t(channels);
        const int64_t totalFrames = wav.Frames();  // 0 when the file does not say
        framesRead = 0;
        for (;;) {
            const int64_t n = wav.ReadFrames(input.data(), chunkFrames);
            if (n < 0)
                return problem = wav.ErrorText(), kReadFailed;
            if (n == 0)
                break;
            if (cancelled())
                return "Conversion of %s stopped%s";
            if (loudness)
                loudness->Add(input.data(), n);
            uint32_t written = 0;
            if (platform::beEncodeChunk(stream, uint32_t(n * channels), input.data(), output.data(), &written)
                != platform::BE_ERR_SUCCESSFUL)
                return problem = QStringLiteral("the encoder failed"), "Cannot encode %s: %s";
            if (!out.Write(output.data(), written))
                return problem = out.ErrorText(), kWriteFailed;
            framesRead += n;
            if (totalFrames > 0)
                progress(int(std::min<int64_t>(framesRead * 100 / totalFrames, 100)));
        }
        if (cancelled())
            return "Conversion of %s stopped%s";
        if (framesRead == 0)
            return "No audio in %s%s";
        return nullptr;
    }
};

}  // namespace

bool CTranscoder::Encode(const QString& source, const QString& target, platform::BE_CONFIG config)
{
    if (platform::IsSameFile(source, target))
        return Fail("Refused to convert %s: the target %s is the source file itself", source, target);

    // Throws when the source cannot be opened; the job logs it.
    const uint32_t sampleRate = ReadSourceSampleRate(source);

    platform::BE_VERSION version{};
    platform::beVersion(&version);

    // A file rewritten while it is read is no source to trust: its size and time tell.
    const std::optional<platform::FileIdentity> before = platform::IdentityOf(source);
    platform::AudioSourceReader wav;
    const bool opened = wav.Open(source);
    const QString named = QStringLiteral("the %1 file %2").arg(wav.KindName(), source);  // "the FLAC file …"
    if (!opened)
        return Fail(kReadFailed, named, wav.ErrorText());
    // The reader takes a chained Ogg file for its first stream alone: such a file is refused
    // whole rather than converted in part.
    if (wav.Kind() == QLatin1String("Ogg")) {
        QString unknown;  // neither Vorbis nor Opus to libvorbisfile or libopusfile: read as it is
        if (const auto links = platform::OggLinks(source, unknown); links && links->size() > 1)
            return Fail("Cannot encode %s: %s", source,
                        QStringLiteral("it is a chained Ogg file, %1, and only whole files are "
                                       "converted; convert each stream on its own")
                            .arg(platform::ChainText(*links)));
    }
    if (sampleRate < encoder_values::kMinSourceRate || sampleRate > encoder_values::kMaxSourceRate)
        return Fail(
            "Cannot encode %s: %s", source,
            QStringLiteral("its sample rate of %1 Hz is outside the %2 to %3 Hz an MP3 can be made from")
                .arg(sampleRate)
                .arg(encoder_values::kMinSourceRate)
                .arg(encoder_values::kMaxSourceRate));
    if (wav.FileChannels() > 2) {
        Note("%s has %s channels; they are mixed down to stereo", source, QString::number(wav.FileChannels()),
             QStringLiteral("mixed down to stereo from %1 channels").arg(wav.FileChannels()));
        if (!wav.LayoutKnown())
            WriteLogStrings("%s does not say where its %s channels belong; they are mixed as the usual "
                            "layout of that many, or alternately left and right",
                            source, QString::number(wav.FileChannels()));
    }
    const uint32_t mp3Rate =
        encoder_values::IsMp3Rate(sampleRate) ? 0 : encoder_values::NearestMp3Rate(sampleRate);
    if (mp3Rate != 0)
        Note("%s is resampled to %s, the nearest rate an MP3 can carry", source,
             QStringLiteral("%1 Hz (from %2 Hz)").arg(mp3Rate).arg(sampleRate),
             QStringLiteral("resampled to %1 Hz from %2 Hz, the nearest rate an MP3 can carry")
                 .arg(mp3Rate)
                 .arg(sampleRate));
    // The encoder's own resampler is not given the lowest rates: ours raises them first.
    if (sampleRate < encoder_values::kMinLameRate)
        wav.ResampleTo(int(encoder_values::kMinLameRate));
    const uint32_t encoderRate = uint32_t(wav.SampleRate());

    // The source's tags go in front of the audio (ID3v2) and after it (ID3v1).
    const CarriedTags tags = m_copyTags ? ReadCarriedTags(source) : CarriedTags{};
    QByteArray id3v2 = Id3v2TagBytes(tags);

    platform::OutputFile out;
    if (!out.Open(target))
        return Fail("Cannot create %s: %s", target, out.ErrorText());
    // The loudness is known only once every sample is encoded: the ID3v2 tag goes first with room
    // for its ReplayGain frames, filled in at the end. A pipe cannot be gone back to.
    std::shared_ptr<TrackLoudness> loudness;
    if (m_replayGain && out.Seekable()) {
        loudness = std::make_shared<TrackLoudness>(wav.Channels(), int(encoderRate));
        QByteArray roomy = Id3v2WithReplayGain(id3v2, {}, OtherReplayGain::DropTrack);
        if (loudness->Valid() && !roomy.isEmpty())
            id3v2 = std::move(roomy);
        else
            loudness.reset();
    }
    if (!out.Write(id3v2.constData(), id3v2.size()))
        return Fail(kWriteFailed, target, out.ErrorText());

    config.dwConfig = platform::BE_CONFIG_LAME;
    config.dwStructVersion = 1;
    config.dwStructSize = sizeof(platform::BE_CONFIG);
    config.dwSampleRate = encoderRate;
    config.dwReSampleRate = encoderRate == sampleRate ? mp3Rate : 0;  // 0: the rate it is given
    config.bNoRes = 1;
    // The Info/LAME header tells decoders the encoder's delay and padding, so that the MP3 plays
    // back exactly the source's samples; a pipe cannot be given it afterwards.
    config.bWriteVBRHeader = out.Seekable() ? 1 : 0;

    uint32_t chunkSamples = 0;
    uint32_t bufferBytes = 0;
    platform::HBE_STREAM handle = nullptr;
    if (platform::beInitStream(&config, &chunkSamples, &bufferBytes, &handle, wav.Channels())
        != platform::BE_ERR_SUCCESSFUL)
        return Fail("Cannot encode %s: %s", source, QStringLiteral("the encoder refused its settings"));
    platform::EncoderStream stream(handle);

    std::vector<uint8_t> output(bufferBytes);
    const EncodeLoop loop{wav,
                          stream.Get(),
                          out,
                          chunkSamples,
                          output,
                          [this](int p) { Progress(p); },
                          [this] { return Cancelled(); },
                          loudness.get()};
    // Sources of more than 16 bits reach the encoder with every bit they have.
    QString problem;
    const char* failure = nullptr;
    int64_t framesRead = 0;
    switch (wav.SourcePrecision()) {
    case platform::AudioSourceReader::Precision::Int16: failure = loop.Run<int16_t>(problem, framesRead); break;
    case platform::AudioSourceReader::Precision::Int32: failure = loop.Run<int32_t>(problem, framesRead); break;
    case platform::AudioSourceReader::Precision::Float: failure = loop.Run<float>(problem, framesRead); break;
    }
    if (failure)
        return Fail(failure, failure == kWriteFailed ? target : failure == kReadFailed ? named : source, problem);
    if (platform::IdentityOf(source) != before)
        return Fail(kReadFailed, named, QStringLiteral("it changed on disk while it was read"));
    // A header that promises more than the file holds is no reason to refuse what it does hold.
    if (framesRead < wav.Frames()) {
        const QString ends = QStringLiteral("%1, its header says %2")
                                 .arg(MinutesSeconds(framesRead, wav.SampleRate()),
                                      MinutesSeconds(wav.Frames(), wav.SampleRate()));
        Note("%s ends after %s", source, ends,
             QStringLiteral("shorter than its header: converted to its last sample at %1").arg(ends));
    }
    Progress(100);

    uint32_t written = 0;
    if (platform::beDeinitStream(stream.Get(), output.data(), &written) != platform::BE_ERR_SUCCESSFUL)
        return Fail("Cannot encode %s: %s", source, QStringLiteral("the encoder failed to finish"));
    const QByteArray id3v1 = Id3v1TagBytes(tags);
    if (!out.Write(output.data(), written) || !out.Write(id3v1.constData(), id3v1.size()))
        return Fail(kWriteFailed, target, out.ErrorText());

    if (loudness) {
        const QByteArray measured =
            Id3v2WithReplayGain(id3v2, {loudness->Track(), std::nullopt}, OtherReplayGain::DropTrack, id3v2.size());
        if (measured.size() != id3v2.size() || !out.WriteAt(0, measured.constData(), measured.size()))
            return Fail(kWriteFailed, target, out.ErrorText());
    }

    handle = stream.Release();
    platform::beCloseStream(handle);
    // The encoder writes the Info/LAME tag it owes a seekable target; its status is not the
    // run's business.
    platform::beWriteInfoTag(handle, out.WritePath(), id3v2.size());
    if (!out.Commit())
        return Fail(kWriteFailed, target, out.ErrorText());
    m_loudness = std::move(loudness);
    return true;
}
