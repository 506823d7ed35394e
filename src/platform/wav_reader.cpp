/*
 * Decodes an audio file through libsndfile into interleaved mono or stereo samples of the type the
 * caller asks for. Open must succeed first: it records the format and picks the precision that
 * steers the later reads. Integer reads of an integer source go straight to libsndfile, while
 * those of a Float source pass through the float ReadFrames, which mixes and clips before they are
 * scaled. All reads and seeks share one file position, and the scratch buffers are reused between
 * calls, so calls on one reader must not overlap.
 */
#include "wav_reader.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

struct WavReader::Handle {
    // Stays null when sf_open fails, hence the test in the destructor.
    SNDFILE* file = nullptr;
    ~Handle()
    {
        if (file)
            sf_close(file);
    }
};

namespace {

// An empty answer makes Open refuse the file, even though libsndfile could open it.
QString KindOf(int major)
{
    switch (major) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64: return QStringLiteral("WAV");
    case SF_FORMAT_FLAC: return QStringLiteral("FLAC");
    case SF_FORMAT_AIFF: return QStringLiteral("AIFF");
    case SF_FORMAT_OGG: return QStringLiteral("Ogg");
    default: return {};
    }
}

// Mixes frames of a file's channels down to two: the left channels (and half of a centre) to
// the left, the right ones to the right, each side scaled back to full scale. The layouts are
// the usual ones: L R C, L R Ls Rs, L R C Ls Rs, L R C LFE Ls Rs (the LFE is left out); other
// counts alternate left and right.
void MixToStereo(const float* in, int channels, float* out, int64_t frames)
{
    constexpr float kHalf = 0.7071f;
    std::vector<std::pair<float, float>> weights(size_t(channels), {0.0f, 0.0f});
    // Ignores channels the file lacks: with three channels, surround is 3 and both surround calls
    // do nothing.
    auto side = [&](int c, float l, float r) {
        if (c < channels)
            weights[size_t(c)] = {l, r};
    };
    if (channels >= 3 && channels <= 6) {
        side(0, 1.0f, 0.0f);
        side(1, 0.0f, 1.0f);
        if (channels == 4) {
            side(2, kHalf, 0.0f);
            side(3, 0.0f, kHalf);
        } else {
            side(2, kHalf, kHalf);                       // centre
            const int surround = channels == 6 ? 4 : 3;  // after the LFE of a 5.1 file
            side(surround, kHalf, 0.0f);
            side(surround + 1, 0.0f, kHalf);
        }
    } else {
        for (int c = 0; c < channels; ++c)
            side(c, c % 2 == 0 ? 1.0f : 0.0f, c % 2 == 0 ? 0.0f : 1.0f);
    }
    // Dividing by the sum of the weights keeps a side within full scale: for six channels the left
    // sum is 1 + 0.7071 + 0.7071 = 2.4142, so three inputs at 1.0 give 1.0 again.
    float leftSum = 0.0f;
    float rightSum = 0.0f;
    for (const auto& [l, r] : weights) {
        leftSum += l;
        rightSum += r;
    }
    for (int64_t f = 0; f < frames; ++f) {
        float left = 0.0f;
        float right = 0.0f;
        for (int c = 0; c < channels; ++c) {
            const float v = in[f * channels + c];
            left += v * weights[size_t(c)].first;
            right += v * weights[size_t(c)].second;
        }
        out[2 * f] = leftSum > 0 ? left / leftSum : 0.0f;
        out[2 * f + 1] = rightSum > 0 ? right / rightSum : 0.0f;
    }
}

int BitsOf(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 32;
    case SF_FORMAT_DOUBLE: return 64;
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM: return 4;
    default: return 0;
    }
}

}  // namespace

// Defaulted here, where Handle is complete, because unique_ptr needs its destructor.
WavReader::WavReader() = default;
WavReader::~WavReader() = default;

bool WavReader::Open(const QString& path)
{
    // Replacing the handle closes a file opened earlier. Each failure below resets it, so that
    // later reads return -1 and seeks return false.
    m_handle = std::make_unique<Handle>();
    SF_INFO info{};
    m_handle->file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    // With no file to ask, the null argument fetches the error of the failed open.
    if (!m_handle->file) {
        m_error = QString::fromUtf8(sf_strerror(nullptr));
        m_handle.reset();
        return false;
    }
    const int major = info.format & SF_FORMAT_TYPEMASK;
    m_kind = KindOf(major);
    if (m_kind.isEmpty()) {
        m_error = QStringLiteral("not a WAV, FLAC, AIFF or Ogg file");
        m_handle.reset();
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        m_error = QStringLiteral("the file states no channels or no sample rate");
        m_handle.reset();
        return false;
    }
    m_fileChannels = info.channels;
    m_channels = std::min(info.channels, 2);
    m_sampleRate = info.samplerate;
    m_frames = info.frames;
    SF_FORMAT_INFO format{};
    format.format = info.format & SF_FORMAT_SUBMASK;
    m_formatName = sf_command(nullptr, SFC_GET_FORMAT_INFO, &format, sizeof format) == 0 && format.name
                       ? QString::fromUtf8(format.name)
                       : QStringLiteral("unknown");
    m_bits = BitsOf(format.format);
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: m_precision = Precision::Int32; break;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:  // decoded to floating point: read so, not cut to 16 bits
    case SF_FORMAT_OPUS: m_precision = Precision::Float; break;
    default: m_precision = Precision::Int16; break;
    }
    // Must follow the switch to override it. Integer reads would otherwise go straight to
    // libsndfile and write all the file's channels into a buffer sized for two.
    if (m_fileChannels > 2)
        m_precision = Precision::Float;  // the mix is made in floating point
    return true;
}

int64_t WavReader::LengthMs() const
{
    // Multiplied first to keep the fraction: 66150 frames at 44100 Hz give 1500 ms, where dividing
    // first would give 1000.
    return m_sampleRate > 0 ? m_frames * 1000 / m_sampleRate : 0;
}

// read is one of the sf_readf_ functions, which count frames, not samples. They return 0 both at
// the end and on failure, so sf_error tells the two apart.
template <typename Sample, typename Read>
int64_t WavReader::ReadWith(Sample* buffer, int64_t frameCount, Read read)
{
    if (!m_handle)
        return -1;
    const sf_count_t n = read(m_handle->file, buffer, frameCount);
    if (n == 0 && sf_error(m_handle->file) != SF_ERR_NO_ERROR) {
        m_error = QString::fromUtf8(sf_strerror(m_handle->file));
        return -1;
    }
    return n;
}

// A float source read as integers: its own level (never scaled by the file's peak, as
// libsndfile's options would), clipped at full scale (never wrapped).
template <typename Sample>
int64_t WavReader::ReadFloatAs(Sample* buffer, int64_t frameCount)
{
    // Sized by the delivered channels, since the float ReadFrames has already mixed down.
    m_scratch.resize(size_t(frameCount * m_channels));
    const int64_t n = ReadFrames(m_scratch.data(), frameCount);
    // Both signs scale by the maximum, so for 16 bits -1.0 becomes -32767. It is a double because
    // a float would round 2147483647 up to 2147483648, which overflows the 32-bit sample.
    constexpr double kFullScale = double(std::numeric_limits<Sample>::max());
    for (int64_t i = 0; i < n * m_channels; ++i)
        buffer[i] = Sample(std::lround(double(m_scratch[size_t(i)]) * kFullScale));
    return n;
}

int64_t WavReader::ReadFrames(int16_t* buffer, int64_t frameCount)
{
    if (m_precision == Precision::Float)
        return ReadFloatAs(buffer, frameCount);
    return ReadWith(buffer, frameCount, sf_readf_short);
}

int64_t WavReader::ReadFrames(int32_t* buffer, int64_t frameCount)
{
    if (m_precision == Precision::Float)
        return ReadFloatAs(buffer, frameCount);
    return ReadWith(buffer, frameCount, sf_readf_int);
}

int64_t WavReader::ReadFrames(float* buffer, int64_t frameCount)
{
    int64_t n = 0;
    if (m_fileChannels > 2) {
        // A buffer of its own: ReadFloatAs passes m_scratch as the destination, and resizing that
        // here could invalidate it. On an error n is -1, and both the mix and the loop below do
        // nothing.
        m_mixScratch.resize(size_t(frameCount * m_fileChannels));
        n = ReadWith(m_mixScratch.data(), frameCount, sf_readf_float);
        MixToStereo(m_mixScratch.data(), m_fileChannels, buffer, n);
    } else {
        n = ReadWith(buffer, frameCount, sf_readf_float);
    }
    for (int64_t i = 0; i < n * m_channels; ++i) {
        float& v = buffer[i];
        // NaN is tested first because clamp would let it through, and lround has no defined result
        // for it.
        v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    }
    return n;
}

bool WavReader::SeekFrame(int64_t frame)
{
    return m_handle && sf_seek(m_handle->file, frame, SEEK_SET) >= 0;
}

}  // namespace platform
