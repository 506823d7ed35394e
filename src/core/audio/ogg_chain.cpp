/*
 * Recognises an Ogg file by its first bytes, lists the streams chained in it and measures its
 * playing time by decoding it. Listing and measuring both try libopusfile first and turn to
 * libvorbisfile only when that opens nothing, so a file neither library opens fails with kNeither.
 * Both open the file anew and hold it in a handle that closes it on every return path.
 */
#include "core/audio/ogg_chain.h"

#include <QFile>
#include <QStringList>

#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <memory>

namespace platform {

namespace {

struct OpusFileCloser {
    void operator()(OggOpusFile* file) const { op_free(file); }
};
using OpusHandle = std::unique_ptr<OggOpusFile, OpusFileCloser>;

// The handle is empty when libopusfile cannot open the file; the error code is dropped, since the
// callers then simply try Vorbis.
OpusHandle OpenOpus(const QString& path)
{
    int code = 0;
    return OpusHandle(op_open_file(QFile::encodeName(path).constData(), &code));
}

class VorbisHandle {
public:
    explicit VorbisHandle(const QString& path)
    {
        // ov_fopen returns 0 on success, and only then does the destructor have something for
        // ov_clear to release.
        m_open = ov_fopen(QFile::encodeName(path).constData(), &m_file) == 0;
    }
    ~VorbisHandle()
    {
        if (m_open)
            ov_clear(&m_file);
    }
    // A copy would have ov_clear release the same decoder state twice.
    VorbisHandle(const VorbisHandle&) = delete;
    VorbisHandle& operator=(const VorbisHandle&) = delete;
    OggVorbis_File* Get() { return m_open ? &m_file : nullptr; }

private:
    OggVorbis_File m_file{};
    bool m_open = false;
};

const QString kNeither = QStringLiteral("not an Ogg Vorbis or Opus file");

constexpr int kOpusRate = 48000;  // libopusfile decodes every stream at this rate

}  // namespace

bool IsOggFile(const QString& path)
{
    QFile file(path);
    // A file shorter than four bytes compares unequal. The mark belongs to the container, so it
    // does not tell which codec is inside.
    return file.open(QIODevice::ReadOnly) && file.read(4) == "OggS";
}

Result<std::vector<OggLink>> OggLinks(const QString& path)
{
    std::vector<OggLink> links;
    if (const OpusHandle opus = OpenOpus(path)) {
        for (int i = 0; i < op_link_count(opus.get()); ++i) {
            const OpusHead* head = op_head(opus.get(), i);
            // This rate only describes the stream's origin: decoding yields 48 kHz regardless, so
            // DecodedOggSeconds divides by kOpusRate instead.
            links.push_back({head->input_sample_rate > 0 ? int(head->input_sample_rate) : kOpusRate,
                             head->channel_count});
        }
        return links;
    }
    VorbisHandle vorbis(path);
    if (!vorbis.Get())
        return Result<std::vector<OggLink>>::Failed(kNeither);
    for (int i = 0; i < ov_streams(vorbis.Get()); ++i) {
        const vorbis_info* info = ov_info(vorbis.Get(), i);
        links.push_back({int(info->rate), info->channels});
    }
    return links;
}

Result<double> DecodedOggSeconds(const QString& path)
{
    constexpr int kChunkFrames = 4096;
    if (const OpusHandle opus = OpenOpus(path)) {
        // The size is counted in floats, so 8192 of them hold 4096 stereo frames. Reading as
        // stereo lets links with different channel counts share one buffer.
        std::vector<float> buffer(2 * kChunkFrames);
        int64_t frames = 0;
        for (;;) {
            const int n = op_read_float_stereo(opus.get(), buffer.data(), int(buffer.size()));
            if (n == OP_HOLE)
                continue;  // a gap in the data: what follows still plays
            if (n < 0)
                return Result<double>::Failed(QStringLiteral("the Opus decoder stopped with error %1").arg(n));
            if (n == 0)
                return double(frames) / kOpusRate;
            frames += n;
        }
    }
    VorbisHandle vorbis(path);
    if (!vorbis.Get())
        return Result<double>::Failed(kNeither);
    double seconds = 0;
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        const long n = ov_read_float(vorbis.Get(), &pcm, kChunkFrames, &link);
        if (n == OV_HOLE)
            continue;
        if (n < 0)
            return Result<double>::Failed(QStringLiteral("the Vorbis decoder stopped with error %1").arg(n));
        if (n == 0)
            return seconds;
        // Each block is divided by the rate of the link it came from: 44100 frames at 44100 Hz and
        // then 22050 at 22050 Hz make 2 seconds, which a single rate for the total would miss.
        seconds += double(n) / double(ov_info(vorbis.Get(), link)->rate);
    }
}

QString ChainText(const std::vector<OggLink>& links)
{
    QStringList parts;
    for (const OggLink& link : links)
        parts << QStringLiteral("%1 Hz %2")
                     .arg(link.rate)
                     .arg(link.channels == 1   ? QStringLiteral("mono")
                          : link.channels == 2 ? QStringLiteral("stereo")
                                               : QStringLiteral("%1 channels").arg(link.channels));
    return QStringLiteral("%1 streams one after another (%2)")
        .arg(links.size())
        .arg(parts.join(QStringLiteral(", then ")));
}

}  // namespace platform
