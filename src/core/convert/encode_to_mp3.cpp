// The encoding run: one source (WAV, FLAC, AIFF, Ogg Vorbis, Opus) into one MP3 file.
#include "core/convert/encode_in_parts.h"
#include "core/settings/encoder_values.h"
#include "core/io/file.h"
#include "core/io/log.h"
#include "core/audio/loudness.h"
#include "core/tags/replay_gain_tags.h"
#include "core/tags/tag_transfer.h"
#include "core/convert/transcoder.h"
#include "core/convert/written_audio.h"
#include "core/convert/measure_in_pieces.h"
#include "core/audio/mp3_audio_encoder.h"
#include "core/convert/encode_chunks.h"
#include "core/io/output_file.h"
#include "core/audio/audio_source_reader.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

// An uncompressed source's samples are read this many MP3 frames' worth at a time: a read
// system call a frame would cost more than reading the samples does.
constexpr int64_t kUncompressedChunks = 8;

// "1:05" (minutes unbounded).
QString MinutesSeconds(int64_t frames, int rate)
{
    const int64_t seconds = rate > 0 ? frames / rate : 0;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

RunResult Transcoder::Encode(const QString& source, const QString& target, const EncoderSettings& settings)
{
    if (platform::IsSameFile(source, target))
        return Fail(QStringLiteral("Refused to convert %1: the target %2 is the source file itself").arg(source, target));

    // Throws when the source cannot be opened; the job logs it.
    platform::BinaryFile(source, platform::BinaryFile::modeRead).Close();

    // A file rewritten while it is read is no source to trust: its size and time tell.
    const std::optional<platform::FileIdentity> before = platform::IdentityOf(source);
    platform::AudioSourceReader wav;
    if (RunResult opened = OpenSource(wav, source); !opened)
        return opened;
    const QString named = SourceName(wav, source);
    // Read once, by the reader the run goes on with, before any resampling.
    const auto sampleRate = uint32_t(wav.SampleRate());
    if (sampleRate < encoder_values::kMinSourceRate || sampleRate > encoder_values::kMaxSourceRate)
        return Fail(QStringLiteral("Cannot encode %1: %2").arg(
            source,
            QStringLiteral("its sample rate of %1 Hz is outside the %2 to %3 Hz an MP3 can be made from")
                .arg(sampleRate)
                .arg(encoder_values::kMinSourceRate)
                .arg(encoder_values::kMaxSourceRate)));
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
    const CarriedTags tags = m_copyTags ? SourceTags(source) : CarriedTags{};
    QByteArray id3v2 = Id3v2TagBytes(tags, m_id3v2Version);

    platform::OutputFile& out = NewOutput();
    if (!out.Open(target))
        return Fail(QStringLiteral("Cannot create %1: %2").arg(target, out.ErrorText()));
    // The loudness is that of what plays: it is measured on the written file, decoded, so the
    // ID3v2 tag goes first with room for its ReplayGain frames, filled in at the end. A pipe
    // cannot be gone back to.
    bool measure = false;
    if (m_replayGain && out.Seekable()) {
        QByteArray roomy = Id3v2WithReplayGain(id3v2, {}, OtherReplayGain::DropTrack, 0, m_id3v2Version);
        measure = !roomy.isEmpty();
        if (measure)
            id3v2 = std::move(roomy);
    }
    if (!out.Write(id3v2.constData(), id3v2.size()))
        return Fail(CannotWrite(target, out.ErrorText()));

    platform::Mp3EncoderSetup setup = EncoderSetup(settings);
    setup.inputRate = int(encoderRate);
    setup.outputRate = encoderRate == sampleRate ? int(mp3Rate) : 0;  // 0: the rate it is given
    setup.channels = wav.Channels();
    // The Info/LAME header tells decoders the encoder's delay and padding, so that the MP3 plays
    // back exactly the source's samples; a pipe cannot be given it afterwards.
    setup.infoTag = out.Seekable();
    // A long source read at its own rate goes on every core it is given, in parts: each part
    // opens it afresh and seeks to its start, sample-exact in every format read.
    m_encodedParts = 1;
    const bool mpeg1 = encoderRate >= 32000 && setup.outputRate == 0;
    const bool uncompressed = wav.Kind() == QLatin1String("WAV") || wav.Kind() == QLatin1String("AIFF");
    const int parts = m_encodeCores > 1 && mpeg1 && wav.FramesStated() && setup.infoTag && !setup.crc
                              && encoderRate == sampleRate
                              && double(wav.Frames()) >= m_leastSecondsInParts * encoderRate
                          ? encode_in_parts::PartsFor(wav.Frames(), int(encoderRate),
                                                     setup.vbr && setup.maxBitRate > 0 ? setup.maxBitRate
                                                     : setup.vbr                        ? 320
                                                                                        : setup.bitRate,
                                                     m_encodeCores)
                          : 1;
    int64_t framesRead = 0;
    std::optional<encode_in_parts::Joined> joined;
    if (parts > 1) {
        const auto [first, end] = TrackFrames(wav.FileSampleRate());
        encode_in_parts::Request request{source,
                                         first,
                                         end,
                                         setup,
                                         wav.SourcePrecision(),
                                         wav.Frames(),
                                         parts,
                                         [this](int p) { Progress(p); },
                                         [this] { return Cancelled(); }};
        encode_in_parts::Outcome outcome = encode_in_parts::Encode(request);
        switch (outcome.failure) {
        case encode_in_parts::Failure::None: joined = std::move(outcome.joined); break;
        case encode_in_parts::Failure::Read: return Fail(CannotRead(named, outcome.reason));
        case encode_in_parts::Failure::Encode:
            return Fail(QStringLiteral("Cannot encode %1: %2").arg(source, outcome.reason));
        case encode_in_parts::Failure::Stopped: return Fail(QStringLiteral("Conversion of %1 stopped").arg(source));
        case encode_in_parts::Failure::NoSeam:
            WriteLogStrings("%s is encoded whole: its parts found no frame to be joined at%s", source, {});
            break;
        case encode_in_parts::Failure::NoSeek:
            WriteLogStrings("%s is encoded whole: it cannot be read from the middle%s", source, {});
            break;
        }
    }
    std::unique_ptr<platform::Mp3AudioEncoder> encoder;
    std::optional<WrittenMp3Meter> alongside;
    if (joined) {
        m_encodedParts = joined->parts;
        framesRead = joined->framesRead;
    } else {
        // Sources of more than 16 bits reach the encoder with every bit they have.
        auto opened = platform::OpenMp3Encoder(out, setup, wav.SourcePrecision(), id3v2.size());
        if (!opened)
            return Fail(QStringLiteral("Cannot encode %1: %2").arg(source, opened.Reason()));
        encoder = std::move(*opened);
        // With a core to spare, the output is decoded and measured on it while it is written
        // (not a stream with CRCs, whose Info/LAME frame the meter does not read).
        if (measure && m_measureAlongside && !setup.crc) {
            alongside.emplace(encoder->Delay(), m_forAlbum);
            encoder->SetTap([&alongside](std::span<const uint8_t> mp3) { alongside->Add(mp3); });
        }
        const EncodeChunks loop{wav,
                                *encoder,
                                out,
                                [this](int p) { Progress(p); },
                                [this] { return Cancelled(); },
                                source,
                                named,
                                target,
                                platform::Mp3Encoder::kChunkFrames,
                                // Uncompressed sources cost next to nothing to read: read where
                                // they are encoded, several chunks a read.
                                m_readAhead && !uncompressed,
                                nullptr,
                                uncompressed ? kUncompressedChunks : 1};
        const Result<int64_t> encoded = loop.Run();
        if (!encoded)
            return Fail(encoded.Reason());
        framesRead = *encoded;
    }
    if (platform::IdentityOf(source) != before)
        return Fail(CannotRead(named, QStringLiteral("it changed on disk while it was read")));
    // A header that promises more than the file holds is no reason to refuse what it does hold.
    if (framesRead < wav.Frames()) {
        const QString ends = QStringLiteral("%1, its header says %2")
                                 .arg(MinutesSeconds(framesRead, wav.SampleRate()),
                                      MinutesSeconds(wav.Frames(), wav.SampleRate()));
        Note("%s ends after %s", source, ends,
             QStringLiteral("shorter than its header: converted to its last sample at %1").arg(ends));
    }
    Progress(100);

    const QByteArray id3v1 = Id3v1TagBytes(tags);
    QByteArray infoTag;
    if (joined) {
        // The Info/LAME frame is known already: it goes straight in front of the audio.
        if (!out.Write(joined->infoFrame.data(), qint64(joined->infoFrame.size()))
            || !out.Write(joined->audio.data(), qint64(joined->audio.size()))
            || !out.Write(id3v1.constData(), id3v1.size()))
            return Fail(CannotWrite(target, out.ErrorText()));
    } else {
        // The last frames, and the Info/LAME tag in the place of the stream's first frame, kept
        // free for it.
        if (const Result<void> finished = encoder->Finish(); !finished)
            return Fail(EncoderFailure(out, source, target, finished.Reason()));
        if (!out.Write(id3v1.constData(), id3v1.size()))
            return Fail(CannotWrite(target, out.ErrorText()));
        infoTag = encoder->InfoTag();
    }

    // Decoded as a player decodes it, with the Info/LAME header in place: a stream joined from
    // parts in memory, in as many pieces on as many cores; measured while it was written when a
    // core was spare; read back from the file otherwise.
    std::optional<WrittenAudio> decoded;
    if (measure) {
        if (joined)
            decoded = measure_in_pieces::Measure(joined->infoFrame, joined->audio, joined->parts, m_forAlbum);
        else if (alongside)
            decoded = alongside->Finish(
                std::span(reinterpret_cast<const uint8_t*>(infoTag.constData()), size_t(infoTag.size())));
        if (!decoded) {
            Result<WrittenAudio> written = MeasureWrittenMp3(out.WritePath(), m_forAlbum);
            if (!written)
                return Fail(QStringLiteral("Cannot measure the loudness of %1: %2").arg(target, written.Reason()));
            decoded = std::move(*written);
        }
        joined.reset();
        const QByteArray measured = Id3v2WithReplayGain(id3v2, {decoded->loudness->Track(), std::nullopt},
                                                        OtherReplayGain::DropTrack, id3v2.size());
        if (measured.size() != id3v2.size() || !out.WriteAt(0, measured.constData(), measured.size()))
            return Fail(CannotWrite(target, out.ErrorText()));
    }
    if (!m_holdOutput && !out.Commit())
        return Fail(CannotWrite(target, out.ErrorText()));
    if (decoded) {
        m_loudness = std::move(decoded->loudness);
        m_writtenTime = decoded->time;
    }
    return RunResult::Done();
}
