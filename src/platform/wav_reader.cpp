#include "wav_reader.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

struct WavReader::Handle {
    SNDFILE* file = nullptr;
    ~Handle()
    {
        if (file)
            sf_close(file);
    }
};

namespace {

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

WavReader::WavReader() = default;
WavReader::~WavReader() = default;

bool WavReader::Open(const QString& path)
{
    m_handle = std::make_unique<Handle>();
    SF_INFO info{};
    m_handle->file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!m_handle->file) {
        m_error = QString::fromUtf8(sf_strerror(nullptr));
        m_handle.reset();
        return false;
    }
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64) {
        m_error = QStringLiteral("not a WAV file");
        m_handle.reset();
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        m_error = QStringLiteral("the WAV file states no channels or no sample rate");
        m_handle.reset();
        return false;
    }
    m_channels = info.channels;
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
    case SF_FORMAT_DOUBLE: m_precision = Precision::Float; break;
    default: m_precision = Precision::Int16; break;
    }
    return true;
}

int64_t WavReader::LengthMs() const
{
    return m_sampleRate > 0 ? m_frames * 1000 / m_sampleRate : 0;
}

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
    m_scratch.resize(size_t(frameCount * m_channels));
    const int64_t n = ReadFrames(m_scratch.data(), frameCount);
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
    const int64_t n = ReadWith(buffer, frameCount, sf_readf_float);
    for (int64_t i = 0; i < n * m_channels; ++i) {
        float& v = buffer[i];
        v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    }
    return n;
}

bool WavReader::SeekFrame(int64_t frame)
{
    return m_handle && sf_seek(m_handle->file, frame, SEEK_SET) >= 0;
}

}  // namespace platform
