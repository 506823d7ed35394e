#include "wav_reader.h"

#include <QFile>

#include <sndfile.h>

struct WavReader::Handle {
    SNDFILE* file = nullptr;
    ~Handle()
    {
        if (file)
            sf_close(file);
    }
};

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
    // Floating-point sources are scaled into the 16-bit range instead of clipping at ±1.
    sf_command(m_handle->file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    return true;
}

int64_t WavReader::LengthMs() const
{
    return m_sampleRate > 0 ? m_frames * 1000 / m_sampleRate : 0;
}

int64_t WavReader::ReadFrames(int16_t* buffer, int64_t frameCount)
{
    if (!m_handle)
        return -1;
    const sf_count_t n = sf_readf_short(m_handle->file, buffer, frameCount);
    if (n == 0 && sf_error(m_handle->file) != SF_ERR_NO_ERROR) {
        m_error = QString::fromUtf8(sf_strerror(m_handle->file));
        return -1;
    }
    return n;
}

bool WavReader::SeekFrame(int64_t frame)
{
    return m_handle && sf_seek(m_handle->file, frame, SEEK_SET) >= 0;
}
