// The decoding run: one MP3 file into one 16-bit stereo WAV file. The header is written with its
// final sizes once the samples are in.
#include "core/audio/decode_range.h"
#include "core/io/log.h"
#include "core/convert/second_half.h"
#include "core/tags/tag_transfer.h"
#include "core/convert/transcoder.h"
#include "core/mpeg/stream_end.h"
#include "core/mpeg/stream_start.h"
#include "core/io/file.h"
#include "core/io/known_folders.h"
#include "core/audio/mp3_decoder.h"
#include "core/io/output_file.h"
#include "core/io/scratch_file.h"
#include "core/io/source_type.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace {

constexpr uint32_t kCopyBlockBytes = 1024;
constexpr uint32_t kHeaderBytes = 44;
// The decoder hands over a few kilobytes at a time; the file gets them a megabyte at a time, so
// that writing costs a hundred system calls for ten minutes of audio instead of ten thousand.
constexpr size_t kPendingBytes = 1024 * 1024;

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// tagBytes: the chunks that follow the data, which the RIFF size covers and the data size not.
std::array<uint8_t, kHeaderBytes> WavHeader(uint32_t dataBytes, uint32_t sampleRate, uint32_t tagBytes)
{
    std::array<uint8_t, kHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    PutLe32(&h[4], dataBytes + 36 + tagBytes);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLe32(&h[16], 16);
    PutLe16(&h[20], 1);  // PCM
    PutLe16(&h[22], 2);  // channels
    PutLe32(&h[24], sampleRate);
    PutLe32(&h[28], sampleRate * 4);
    PutLe16(&h[32], 4);
    PutLe16(&h[34], 16);
    std::memcpy(&h[36], "data", 4);
    PutLe32(&h[40], dataBytes);
    return h;
}

// Where the decoded samples go: straight into the output file behind a header that is patched
// at the end, or, for a target that cannot be patched (a pipe), into a temporary file first.
class PcmSink {
public:
    PcmSink(platform::OutputFile& out) : m_out(out)
    {
        m_pending.reserve(kPendingBytes + platform::Mp3Decoder::kOutputBytes);
        if (!m_out.Seekable()) {
            if (!m_scratch.Open())
                throw platform::FileException(platform::TempFolder(), m_scratch.ErrorText());
            return;
        }
        const std::array<uint8_t, kHeaderBytes> placeholder{};
        Write(placeholder.data(), uint32_t(placeholder.size()));
    }

    void Append(std::span<const uint8_t> pcm) { Append(pcm.data(), uint32_t(pcm.size())); }
    void Append(const uint8_t* data, uint32_t n)
    {
        uint32_t before = n;
        if (m_seam)
            before = m_pcmBytes >= *m_seam ? 0 : uint32_t(std::min<uint64_t>(*m_seam - m_pcmBytes, n));
        m_pending.insert(m_pending.end(), data, data + before);
        m_held.insert(m_held.end(), data + before, data + n);
        m_pcmBytes += n;
        if (m_pending.size() >= kPendingBytes)
            Flush();
    }

    uint64_t PcmBytes() const { return m_pcmBytes; }

    // While another decoder does the second half: the samples from seam (a count of PCM bytes)
    // on are held back, the first checkBytes of them for the check against that decoder's.
    void HoldFrom(uint64_t seam, qsizetype checkBytes)
    {
        m_seam = seam;
        m_checkBytes = checkBytes;
        m_sharedFile = true;
    }
    bool Holding() const { return m_seam.has_value(); }
    bool CheckReady() const { return m_seam && qsizetype(m_held.size()) >= m_checkBytes; }
    QByteArrayView CheckBytes() const { return QByteArrayView(m_held.data(), m_checkBytes); }
    // The other decoder's half is not taken: what was held goes out, and nothing more is held.
    void ReleaseHeld()
    {
        m_seam.reset();
        m_pending.insert(m_pending.end(), m_held.begin(), m_held.end());
        m_held.clear();
        if (m_pending.size() >= kPendingBytes)
            Flush();
    }
    // It is taken: it wrote secondBytes from the seam on, and this decoder stops there.
    void TakeSecondHalf(uint64_t secondBytes)
    {
        m_pcmBytes = *m_seam + secondBytes;
        m_seam.reset();
        m_held.clear();
    }

    // Puts the header in front of the samples and the trailing chunks after them.
    void Finish(const std::array<uint8_t, kHeaderBytes>& header, const QByteArray& trailer)
    {
        Flush();
        if (m_out.Seekable()) {
            // A second half may have written past the end, or (when it was dropped) beyond it.
            if (m_sharedFile && !m_out.Truncate(kHeaderBytes + qint64(m_pcmBytes)))
                Throw();
            Write(trailer.constData(), uint32_t(trailer.size()));
            if (!m_out.WriteAt(0, header.data(), qint64(header.size())))
                Throw();
            return;
        }
        Write(header.data(), uint32_t(header.size()));
        QFile& scratch = m_scratch.File();
        if (!scratch.seek(0))
            throw platform::FileException(platform::TempFolder(), scratch.errorString());
        char block[kCopyBlockBytes];
        for (qint64 n; (n = scratch.read(block, sizeof block)) > 0;)
            Write(block, uint32_t(n));
        Write(trailer.constData(), uint32_t(trailer.size()));
    }

private:
    // The samples gathered so far go to the output, or for a pipe to the scratch file.
    void Flush()
    {
        const auto n = uint32_t(m_pending.size());
        if (m_out.Seekable())
            Write(m_pending.data(), n);
        else if (n > 0 && m_scratch.File().write(reinterpret_cast<const char*>(m_pending.data()), n) != qint64(n))
            throw platform::FileException(platform::TempFolder(), m_scratch.File().errorString());
        m_pending.clear();
    }

    void Write(const void* data, uint32_t n)
    {
        if (!m_out.Write(data, n))
            Throw();
    }
    [[noreturn]] void Throw() const { throw platform::FileException(m_out.Target(), m_out.ErrorText()); }

    platform::OutputFile& m_out;
    platform::ScratchFile m_scratch;  // the samples for a pipe, until the header can go first
    uint64_t m_pcmBytes = 0;
    std::vector<uint8_t> m_pending;  // samples not yet written
    std::optional<uint64_t> m_seam;  // where held samples start, while a second half runs
    qsizetype m_checkBytes = 0;
    std::vector<uint8_t> m_held;  // samples from the seam on
    bool m_sharedFile = false;    // a second half may have written into the file
};

}  // namespace

void Transcoder::Diagnose(const char* line) const
{
    if (m_diagnostics)
        std::fprintf(m_diagnostics, "%s\n", line);
}

RunResult Transcoder::Decode(const QString& source, const QString& target)
{
    m_decodedInTwoHalves = false;
    if (platform::IsSameFile(source, target))
        return Fail(QStringLiteral("Refused to convert %1: the target %2 is the source file itself").arg(source, target));

    auto decoder = platform::Mp3Decoder::Open();
    if (!decoder)
        return Fail(QStringLiteral("Cannot start the MP3 decoder for %1").arg(source));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("Cannot open %1: %2").arg(source, in.errorString()));
    const auto start = stream_start::AudioStart(in);
    if (!start) {
        // Said as what it is, when its first bytes tell: a WAV named .mp3 is no mystery.
        const platform::SourceType kind = platform::KindOf(source);
        return Fail(QStringLiteral("Cannot convert %1: %2")
                        .arg(source, kind != platform::SourceType::Mp3 && kind != platform::SourceType::Unknown
                                         ? QStringLiteral("it is %1 file, not an MP3 file")
                                               .arg(platform::IndefiniteName(kind, source))
                                         : QStringLiteral("not an MP3 file")));
    }
    // The search for a rate change sees the bytes as the decoder is given them, so the file is
    // read once; a change found on the way ends the run, and the target it began is dropped.
    stream_start::RateChangeScanner rates;
    const auto rateChanged = [&] {
        const auto& change = rates.Change();
        return Fail(QStringLiteral("Cannot convert %1: %2")
                        .arg(source, QStringLiteral("its sample rate changes from %1 Hz to %2 Hz in the middle "
                                                    "(two files joined?)")
                                         .arg(change->from)
                                         .arg(change->to)));
    };
    const qint64 size = in.size();
    // The decoder is handed the stream alone: bytes after its last frame would resynchronise
    // it on whatever looks like a frame and play as noise.
    const stream_end::StreamEnd streamEnd = stream_end::FindStreamEnd(in, *start, stream_end::AudioLimit(source));
    if (streamEnd.passedOver > 0)
        Note("Passed over %s bytes after the last MP3 frame of %s: they are not audio",
             QString::number(streamEnd.passedOver), source,
             QStringLiteral("%1 bytes after the last MP3 frame passed over (not audio)").arg(streamEnd.passedOver));
    if (!in.seek(*start))
        return Fail(CannotRead(source, in.errorString()));
    const uint64_t length = uint64_t(streamEnd.end - *start);
    uint64_t received = 0;

    platform::OutputFile out;
    if (!out.Open(target))
        throw platform::FileException(target, out.ErrorText());
    PcmSink sink(out);
    // Declared after the sink and the file: its thread stops before they go.
    std::unique_ptr<SecondHalf> second;
    if (m_splitDecode && out.WrittenAside() && streamEnd.passedOver == 0
        && SecondHalf::Worthwhile(source, *start, size)) {
        try {
            second = std::make_unique<SecondHalf>(source, *start, size, out.DuplicateDescriptor(), kHeaderBytes,
                                                  m_cancel);
        } catch (const std::system_error&) {  // no thread to be had: one decoder does it all
        }
    }
    bool split = false;
    int shownPercent = -1;
    const auto showProgress = [&] {
        if (length == 0)
            return;
        const uint64_t done = received + uint64_t(second ? second->BytesRead() : 0);
        const int percent = int(std::min<uint64_t>(done * 100 / length, 100));
        if (percent > shownPercent)
            Progress(shownPercent = percent);
    };
    // A stream with a cut: this decoder holds back what follows the seam, and stops once it
    // has the frames to check.
    if (second && !second->Seam())
        second.reset();
    if (second)
        sink.HoldFrom(*second->Seam(), SecondHalf::kCheckedBytes);

    // Between the decoder's steps: the cancel, and the end of this decoder's half.
    struct RunSink final : decode_range::Sink {
        std::function<bool()> go;
        std::function<void(qint64)> read;
        std::function<void(const char*)> diagnose;
        PcmSink& pcm;
        explicit RunSink(PcmSink& sink) : pcm(sink) {}
        bool Go() override { return go(); }
        bool Take(std::span<const uint8_t> samples) override
        {
            pcm.Append(samples);
            return true;
        }
        void Read(qint64 total) override { read(total); }
        void Diagnose(const char* line) override { diagnose(line); }
    } runSink(sink);
    uint64_t readBefore = 0;  // by an earlier part of this decoder's run
    runSink.go = [&] { return !Cancelled() && !(second && sink.CheckReady()); };
    runSink.read = [&](qint64 total) {
        received = readBefore + uint64_t(total);
        showProgress();
    };
    runSink.diagnose = [this](const char* line) { Diagnose(line); };
    decode_range::Outcome decoded = decode_range::DecodeRange(*decoder, {in, qint64(length)}, rates, runSink);
    if (second && sink.CheckReady()) {
        // Both halves through, the frames after the seam are compared: the second half is
        // taken if they agree (and are not silence, where a half misplaced by a frame would
        // agree too). Otherwise this decoder goes on from where it stopped.
        const QByteArrayView mine = sink.CheckBytes();
        const bool taken = second->AwaitEnd(showProgress) && !Cancelled()
                           && mine == QByteArrayView(second->CheckedBytes())
                           && std::any_of(mine.begin(), mine.end(), [](char c) { return c != 0; });
        const uint64_t secondBytes = taken ? second->PcmBytes() : 0;
        second.reset();  // its thread has ended: nothing more is written into the file
        if (taken) {
            sink.TakeSecondHalf(secondBytes);
            split = true;
        } else {
            sink.ReleaseHeld();
            shownPercent = -1;  // its share of the progress was not done after all
            readBefore = received;
            if (decoded.end == decode_range::End::Stopped)
                decoded = decode_range::DecodeRange(*decoder, {in, qint64(length - received)}, rates, runSink);
        }
    }
    switch (decoded.end) {
    case decode_range::End::Stopped:
        if (!split)
            return Fail(QStringLiteral("Conversion of %1 stopped").arg(source));
        break;
    case decode_range::End::ReadFailed: return Fail(CannotRead(source, decoded.reason));
    case decode_range::End::Shorter:
        return Fail(CannotRead(source, QStringLiteral("the file became shorter while it was read")));
    case decode_range::End::RateChanged: return rateChanged();
    case decode_range::End::Done:
    case decode_range::End::Broken:
    case decode_range::End::SinkFailed: break;
    }
    if (second) {  // the stream ended (or broke off) before the check
        second.reset();
        if (sink.Holding())
            sink.ReleaseHeld();
    }
    // A decoder that gave up early leaves bytes the search has not seen yet. After a split the
    // second half's decoder has searched the rest, and found nothing.
    if (!split && !rates.Done()) {
        std::vector<char> rest(platform::Mp3Decoder::kInputBytes);
        for (qint64 n; !rates.Done() && (n = in.read(rest.data(), qint64(rest.size()))) > 0;)
            rates.Feed(rest.data(), n);
    }
    if (!split)
        rates.Finish();
    if (rates.Change())
        return rateChanged();
    m_decodedInTwoHalves = split;
    const uint32_t sampleRate = decoder->SampleRate();
    in.close();

    const uint64_t pcmBytes = sink.PcmBytes();
    if (pcmBytes == 0 || sampleRate == 0)
        return Fail(QStringLiteral("No MP3 audio could be decoded from %1").arg(source));
    // The MP3's tags follow the samples as a LIST/INFO chunk and an id3 chunk.
    QStringList droppedTags;
    const QByteArray tagChunks =
        m_copyTags ? WavTagChunks(ReadCarriedTags(source, &droppedTags), m_id3v2Version) : QByteArray();
    for (const QString& what : std::as_const(droppedTags))
        m_notes.push_back({RunNote::Kind::Note, QStringLiteral("dropped from its tags: %1").arg(what)});
    if (pcmBytes > std::numeric_limits<uint32_t>::max() - 36 - uint64_t(tagChunks.size()))
        return Fail(QStringLiteral("The decoded audio of %1 is too long for a WAV file").arg(source));
    sink.Finish(WavHeader(uint32_t(pcmBytes), sampleRate, uint32_t(tagChunks.size())), tagChunks);
    if (!out.Commit())
        throw platform::FileException(target, out.ErrorText());
    Progress(100);
    return RunResult::Done();
}
