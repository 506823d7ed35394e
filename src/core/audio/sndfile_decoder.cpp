// WAV, AIFF and Ogg Vorbis sources through libsndfile.
#include "core/audio/source_decoder.h"

#include <QFile>

#include <sndfile.h>

#include <limits>
#include <mutex>

namespace platform {

namespace {

// An empty string marks a container that Open refuses.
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

// Counts the bits as stored, not as decoded: µ-law gives 8 and ADPCM 4, though both expand to
// wider samples. Vorbis falls to the default, 0, for want of a fixed size.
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

// The default takes in 8-bit PCM, µ-law, A-law and the ADPCM encodings as well as 16-bit PCM,
// because their decoded samples fit in 16 bits.
SamplePrecision PrecisionOf(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: return SamplePrecision::Int32;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:  // decoded to floating point: read so, not cut to 16 bits
    case SF_FORMAT_OPUS: return SamplePrecision::Float;
    default: return SamplePrecision::Int16;
    }
}

Speaker SpeakerOf(int position)
{
    switch (position) {
    case SF_CHANNEL_MAP_MONO: return Speaker::Mono;
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT: return Speaker::FrontLeft;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT: return Speaker::FrontRight;
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER: return Speaker::FrontCentre;
    case SF_CHANNEL_MAP_REAR_CENTER: return Speaker::BackCentre;
    case SF_CHANNEL_MAP_REAR_LEFT: return Speaker::BackLeft;
    case SF_CHANNEL_MAP_REAR_RIGHT: return Speaker::BackRight;
    case SF_CHANNEL_MAP_LFE: return Speaker::Lfe;
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER: return Speaker::FrontLeftOfCentre;
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER: return Speaker::FrontRightOfCentre;
    case SF_CHANNEL_MAP_SIDE_LEFT: return Speaker::SideLeft;
    case SF_CHANNEL_MAP_SIDE_RIGHT: return Speaker::SideRight;
    case SF_CHANNEL_MAP_TOP_CENTER: return Speaker::TopCentre;
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT: return Speaker::TopFrontLeft;
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT: return Speaker::TopFrontRight;
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER: return Speaker::TopFrontCentre;
    case SF_CHANNEL_MAP_TOP_REAR_LEFT: return Speaker::TopBackLeft;
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT: return Speaker::TopBackRight;
    case SF_CHANNEL_MAP_TOP_REAR_CENTER: return Speaker::TopBackCentre;
    default: return Speaker::Unknown;  // ambisonics and anything newer
    }
}

// The file's own channel map (a WAVE_FORMAT_EXTENSIBLE mask, an AIFF or CAF layout), else the
// order Vorbis fixes; empty when neither says.
ChannelLayout LayoutOf(SNDFILE* file, int major, int channels)
{
    // libsndfile fills one int per channel and takes the size in bytes: 6 channels with a 4-byte
    // int pass 24.
    std::vector<int> map(size_t(channels), 0);
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int))) == SF_TRUE) {
        ChannelLayout layout;
        // Positions without a match stay in the layout as Unknown, so that entry i still describes
        // channel i.
        for (int position : map)
            layout.push_back(SpeakerOf(position));
        return layout;
    }
    return major == SF_FORMAT_OGG ? VorbisLayout(channels) : ChannelLayout{};
}

// libsndfile's reason, as a clause of our own messages.
QString Reason(SNDFILE* file)
{
    // With a null file, sf_strerror gives the process-wide reason of the last failed open; with an
    // open one, that file's own error.
    QString text = QString::fromUtf8(sf_strerror(file)).trimmed();
    if (text.endsWith(u'.'))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// Wraps one libsndfile handle. Open must succeed before anything is read or moved, as the reads
// and seeks pass m_file on unchecked. All three Read overloads are overridden, so libsndfile
// converts to the buffer's type and the base class's conversions are not used.
class SndfileDecoder : public SourceDecoder {
public:
    ~SndfileDecoder() override
    {
        // m_file is null when sf_open failed, but set when Open refused the file afterwards, so
        // this closes that one too.
        if (m_file)
            sf_close(m_file);
    }
    Result<void> Open(const QString& path)
    {
        // sf_open expects a zeroed format when reading anything but raw data, and fills the struct
        // in itself.
        SF_INFO info{};
        {
            // An open that fails leaves its reason in one buffer libsndfile keeps for the whole
            // process: two workers failing at once would write it together and read each
            // other's reason.
            static std::mutex openMutex;
            // Held until Reason(nullptr) has copied the text into a QString; the rest of Open runs
            // outside the lock.
            std::lock_guard lock(openMutex);
            m_file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
            if (!m_file)
                return Result<void>::Failed(Reason(nullptr));
        }
        const int major = info.format & SF_FORMAT_TYPEMASK;
        const int subtype = info.format & SF_FORMAT_SUBMASK;
        m_facts.kind = KindOf(major);
        if (m_facts.kind.isEmpty())
            return Result<void>::Failed(QStringLiteral("not a WAV, FLAC, AIFF or Ogg file"));
        if (info.channels < 1 || info.samplerate < 1)
            return Result<void>::Failed(QStringLiteral("the file states no channels or no sample rate"));
        m_facts.rate = info.samplerate;
        m_facts.channels = info.channels;
        // libsndfile says "as many as fit" for an Ogg file whose end it cannot find.
        m_facts.frames = info.frames >= 0 && info.frames < std::numeric_limits<sf_count_t>::max() ? info.frames : -1;
        SF_FORMAT_INFO format{};
        // The lookup goes by the subtype alone, so the name is that of the encoding, not of the
        // container. It returns 0 on success.
        format.format = subtype;
        m_facts.formatName = sf_command(nullptr, SFC_GET_FORMAT_INFO, &format, sizeof format) == 0 && format.name
                                 ? QString::fromUtf8(format.name)
                                 : QStringLiteral("unknown");
        m_facts.bits = BitsOf(subtype);
        m_facts.precision = PrecisionOf(subtype);
        m_facts.layout = LayoutOf(m_file, major, info.channels);
        return Result<void>::Done();
    }
    int64_t Read(int32_t* buffer, int64_t frames) override
    {
        // The readf calls count frames, not samples: the buffer must hold frames * channels
        // values, 2048 for 1024 stereo frames.
        return Checked(sf_readf_int(m_file, buffer, frames));
    }
    int64_t Read(float* buffer, int64_t frames) override
    {
        return Checked(sf_readf_float(m_file, buffer, frames));
    }
    // Straight into 16 bits: no conversion to 32 and back.
    int64_t Read(int16_t* buffer, int64_t frames) override
    {
        return Checked(sf_readf_short(m_file, buffer, frames));
    }
    bool Rewind() override { return sf_seek(m_file, 0, SEEK_SET) >= 0; }
    // Landing on another frame counts as failure too, not just the -1 of a refused seek.
    bool Seek(int64_t frame) override { return sf_seek(m_file, sf_count_t(frame), SEEK_SET) == frame; }

private:
    int64_t Checked(sf_count_t n)
    {
        // A count of 0 means either the end or a failure, and the error state tells them apart. A
        // short but nonzero count is returned as it is.
        if (n == 0 && sf_error(m_file) != SF_ERR_NO_ERROR) {
            m_error = Reason(m_file);
            return -1;
        }
        return n;
    }
    SNDFILE* m_file = nullptr;
};

}  // namespace

Result<std::unique_ptr<SourceDecoder>> OpenSndfileDecoder(const QString& path)
{
    auto decoder = std::make_unique<SndfileDecoder>();
    // On failure the reason passes into a Result of the other type, and the decoder's destructor
    // closes any file left open.
    if (const Result<void> opened = decoder->Open(path); !opened)
        return Result<std::unique_ptr<SourceDecoder>>::Failed(opened.Reason());
    return std::unique_ptr<SourceDecoder>(std::move(decoder));
}

}  // namespace platform
