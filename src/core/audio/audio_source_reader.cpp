/*
 * Opens a file by its sniffed content and delivers its frames through up to three stages: the
 * decoder, a stereo mix for more than two channels, and an upsampler. Integer reads go straight to
 * the decoder unless the source is float or one of the later stages is in place; then they take
 * the float path and are scaled back. m_channels and m_rate describe what is delivered, the
 * decoder's facts what it supplies. KeepChannels has to come before ResampleTo, because the
 * upsampler is built for the channel count of that moment.
 */
#include "core/audio/audio_source_reader.h"

#include "core/audio/channel_layout.h"
#include "core/audio/resampler.h"
#include "core/io/source_type.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// Goes by the content found, not the file's name. The flag passed to the FLAC decoder tells a
// stream inside Ogg from a native one.
Result<std::unique_ptr<SourceDecoder>> OpenDecoder(SourceType type, const QString& path)
{
    const auto fails = [](QString why) { return Result<std::unique_ptr<SourceDecoder>>::Failed(std::move(why)); };
    switch (type) {
    case SourceType::Mp3: return fails(QStringLiteral("it holds MPEG audio, not WAV, FLAC, AIFF, Ogg Vorbis or Opus audio"));
    case SourceType::Flac: return OpenFlacDecoder(path, false);
    case SourceType::OggFlac: return OpenFlacDecoder(path, true);
    case SourceType::Opus: return OpenOpusDecoder(path);
    case SourceType::Speex: return fails(QStringLiteral("it holds Speex audio, which this program does not read"));
    case SourceType::OtherOgg: return fails(QStringLiteral("it holds no Vorbis, Opus or FLAC audio"));
    case SourceType::Wav:
    case SourceType::Aiff:
    case SourceType::OggVorbis: return OpenSndfileDecoder(path);
    case SourceType::Unknown: break;
    }
    // Not known by its first bytes, so none of the kinds we read. libsndfile is not asked: it
    // would hand the file to its MP3 decoder, which prints its complaints on standard error.
    return fails(QStringLiteral("it is not a WAV, FLAC, AIFF, Ogg Vorbis or Opus file"));
}

}  // namespace

AudioSourceReader::AudioSourceReader() = default;
AudioSourceReader::~AudioSourceReader() = default;

bool AudioSourceReader::Open(const QString& path)
{
    // Stages left from an earlier file would otherwise be applied to this one.
    m_mix.reset();
    m_upsampler.reset();
    const SourceType type = SniffSourceType(path);
    // Type and name are set before a decoder is tried, so a refused file still has them for
    // messages.
    m_type = type;
    m_kindName = SourceTypeName(type, path);
    Result<std::unique_ptr<SourceDecoder>> decoder = OpenDecoder(type, path);
    if (!decoder) {
        m_error = decoder.Reason();
        m_decoder.reset();
        return false;
    }
    m_decoder = std::move(*decoder);
    const SourceFacts& facts = m_decoder->Facts();
    // ReadResampled divides by the channel count, so zero must not get past here. Dropping the
    // decoder makes later reads return -1.
    if (facts.channels < 1 || facts.rate < 1) {
        m_error = QStringLiteral("the file states no channels or no sample rate");
        m_decoder.reset();
        return false;
    }
    // A header that claims a few hertz would have us resample seconds into hours of output.
    if (facts.rate < kMinAudioRate) {
        m_error = QStringLiteral("its sample rate of %1 Hz is below %2 Hz: it is not audio")
                      .arg(facts.rate)
                      .arg(kMinAudioRate);
        m_decoder.reset();
        return false;
    }
    // Mono stays mono and stereo stays stereo; six channels become 2, and only then is a mix
    // built.
    m_channels = std::min(facts.channels, 2);
    m_rate = facts.rate;
    if (facts.channels > 2)
        m_mix = std::make_unique<StereoMix>(facts.layout, facts.channels);
    return true;
}

QString AudioSourceReader::Kind() const
{
    return m_decoder ? m_decoder->Facts().kind : QString();
}

int AudioSourceReader::FileChannels() const
{
    return m_decoder ? m_decoder->Facts().channels : 0;
}

void AudioSourceReader::KeepChannels()
{
    // Once an upsampler exists the channel count is fixed: changing it would make the interleaved
    // samples fall into the wrong channels.
    if (!m_decoder || m_upsampler)
        return;
    m_mix.reset();
    m_channels = FileChannels();
}

ChannelLayout AudioSourceReader::Layout() const
{
    if (!m_decoder)
        return {};
    if (m_mix)
        return {Speaker::FrontLeft, Speaker::FrontRight};
    const ChannelLayout& layout = m_decoder->Facts().layout;
    // A layout that does not name exactly the delivered channels counts as not known, so no
    // channel is paired with the wrong speaker.
    return int(layout.size()) == m_channels ? layout : ChannelLayout{};
}

bool AudioSourceReader::LayoutKnown() const
{
    // Without a mix nothing had to be assumed about the layout, so the answer is true.
    return !m_mix || m_mix->LayoutKnown();
}

int AudioSourceReader::FileSampleRate() const
{
    return m_decoder ? m_decoder->Facts().rate : 0;
}

bool AudioSourceReader::FramesStated() const
{
    // A negative count means not stated, while 0 is a stated, empty length. Frames() returns 0 for
    // both, so this is what tells them apart.
    return m_decoder && m_decoder->Facts().frames >= 0;
}

int64_t AudioSourceReader::Frames() const
{
    if (!FramesStated())
        return 0;
    const int64_t frames = m_decoder->Facts().frames;
    return m_upsampler ? Upsampler::OutputFrames(frames, FileSampleRate(), m_rate) : frames;
}

QString AudioSourceReader::FormatName() const
{
    return m_decoder ? m_decoder->Facts().formatName : QString();
}

int AudioSourceReader::BitsPerSample() const
{
    return m_decoder ? m_decoder->Facts().bits : 0;
}

int64_t AudioSourceReader::LengthMs() const
{
    // Frames() and m_rate are both at the delivered rate: 88200 frames at 44100 Hz give 2000 ms.
    // Before the first Open the rate is 0 and must not be divided by.
    return m_rate > 0 ? Frames() * 1000 / m_rate : 0;
}

AudioSourceReader::Precision AudioSourceReader::SourcePrecision() const
{
    if (!m_decoder)
        return Precision::Int16;
    // The mix and the resampler work in floating point.
    return m_mix || m_upsampler ? Precision::Float : m_decoder->Facts().precision;
}

bool AudioSourceReader::Limit(int64_t first, int64_t end)
{
    if (!m_decoder)
        return false;
    const int64_t stated = m_decoder->Facts().frames;
    // With 1000 stated frames, a first of 1000 fails because nothing would be left, while an end
    // of 1000 passes. An end of -1 is never above the stated length. Without a stated length the
    // range goes unchecked.
    if (stated >= 0 && (first >= stated || end > stated)) {
        m_error = QStringLiteral("its cut point at frame %1 lies past its end at frame %2")
                      .arg(first >= stated ? first : end)
                      .arg(stated);
        return false;
    }
    // RangeOf takes over the decoder and its result replaces it, so later reads and seeks go
    // through the range.
    m_decoder = RangeOf(std::move(m_decoder), first, end);
    return true;
}

void AudioSourceReader::ResampleTo(int rate)
{
    // A rate at or below the file's own is ignored and SampleRate() stays as it was; callers
    // cannot lower the rate here.
    if (m_decoder && rate > FileSampleRate()) {
        m_upsampler = std::make_unique<Upsampler>(FileSampleRate(), rate, m_channels);
        m_rate = rate;
    }
}

// A float source read as integers: its own level (never scaled by the file's peak), clipped at
// full scale (never wrapped).
template <typename Sample>
int64_t AudioSourceReader::ReadFloatAs(Sample* buffer, int64_t frameCount)
{
    m_scratch.resize(size_t(frameCount * m_channels));
    // The float buffer selects the float overload, which has already removed NaN and clipped to
    // ±1, so the rounding below cannot overflow. On -1 the loop does not run and the error is
    // passed on.
    const int64_t n = ReadFrames(m_scratch.data(), frameCount);
    // For 16 bits this is 32767: 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives 16384. It is a
    // double because a float cannot hold the 32-bit maximum exactly.
    constexpr double kFullScale = double(std::numeric_limits<Sample>::max());
    for (int64_t i = 0; i < n * m_channels; ++i)
        buffer[i] = Sample(std::lround(double(m_scratch[size_t(i)]) * kFullScale));
    return n;
}

int64_t AudioSourceReader::ReadFrames(int16_t* buffer, int64_t frameCount)
{
    // Without a decoder SourcePrecision() says Int16, so that case still reaches the check below.
    if (SourcePrecision() == Precision::Float)
        return ReadFloatAs(buffer, frameCount);
    if (!m_decoder)
        return -1;
    const int64_t n = m_decoder->Read(buffer, frameCount);
    if (n < 0)
        m_error = m_decoder->ErrorText();
    return n;
}

int64_t AudioSourceReader::ReadFrames(int32_t* buffer, int64_t frameCount)
{
    if (!m_decoder)
        return -1;
    if (SourcePrecision() == Precision::Float)
        return ReadFloatAs(buffer, frameCount);
    const int64_t n = m_decoder->Read(buffer, frameCount);
    if (n < 0)
        m_error = m_decoder->ErrorText();
    return n;
}

int64_t AudioSourceReader::ReadFrames(float* buffer, int64_t frameCount)
{
    if (!m_decoder)
        return -1;
    const int64_t n = m_upsampler ? ReadResampled(buffer, frameCount) : ReadMixed(buffer, frameCount);
    for (int64_t i = 0; i < n * m_channels; ++i) {
        float& v = buffer[i];
        // NaN is tested first because std::clamp would let it through: it compares false with both
        // limits.
        v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    }
    return n;
}

// The file's frames, mixed down to stereo where it has more channels.
int64_t AudioSourceReader::ReadMixed(float* buffer, int64_t frameCount)
{
    float* target = buffer;
    // The decoder writes all the file's channels, more than the caller's buffer has room for: 1024
    // frames of six channels are 6144 floats against 2048 for stereo. Without a mix it writes
    // straight into that buffer.
    if (m_mix) {
        m_mixScratch.resize(size_t(frameCount * FileChannels()));
        target = m_mixScratch.data();
    }
    const int64_t n = m_decoder->Read(target, frameCount);
    if (n < 0) {
        m_error = m_decoder->ErrorText();
        return n;
    }
    if (m_mix)
        m_mix->Apply(target, buffer, n);
    return n;
}

int64_t AudioSourceReader::ReadResampled(float* buffer, int64_t frameCount)
{
    constexpr int64_t kInputChunk = 1024;
    std::vector<float> input;
    // Counts samples, not frames, and goes on until the request is covered or the input has ended,
    // as one chunk may not yield enough output.
    while (int64_t(m_resampled.size() - m_resampledNext) < frameCount * m_channels && !m_inputEnded) {
        // Samples already delivered are dropped before more are appended, so the buffer does not
        // grow with the length of the file.
        if (m_resampledNext > 0) {
            m_resampled.erase(m_resampled.begin(), m_resampled.begin() + ptrdiff_t(m_resampledNext));
            m_resampledNext = 0;
        }
        input.resize(size_t(kInputChunk * m_channels));
        const int64_t n = ReadMixed(input.data(), kInputChunk);
        if (n < 0)
            return -1;
        if (n == 0) {
            // The end of input flushes the upsampler once; m_inputEnded keeps later calls from
            // finishing it again while they drain the rest.
            m_upsampler->Finish(m_resampled);
            m_inputEnded = true;
        } else {
            m_upsampler->Push(input.data(), n, m_resampled);
        }
    }
    const size_t take = std::min(size_t(frameCount * m_channels), m_resampled.size() - m_resampledNext);
    if (take > 0)  // an empty buffer's data() may be null, which memcpy must never see
        std::memcpy(buffer, m_resampled.data() + m_resampledNext, take * sizeof(float));
    m_resampledNext += take;
    return int64_t(take) / m_channels;
}

bool AudioSourceReader::SeekFrame(int64_t frame)
{
    // With an upsampler only frame 0 is accepted, and the decoder is not even asked for another. A
    // failed seek leaves the buffered output untouched.
    if (!m_decoder || (frame != 0 && m_upsampler) || !m_decoder->Seek(frame))
        return false;
    // The old upsampler has been fed earlier input and may be finished, so a fresh one starts the
    // stream again.
    if (m_upsampler)
        m_upsampler = std::make_unique<Upsampler>(FileSampleRate(), m_rate, m_channels);
    // Output still waiting from before the seek would otherwise be delivered first.
    m_resampled.clear();
    m_resampledNext = 0;
    m_inputEnded = false;
    return true;
}

}  // namespace platform
