// An MP3 stream behind the encoder interface: each piece libmp3lame makes goes straight into
// the file, the Info/LAME frame back over the first frame at the end.
#include "core/audio/mp3_audio_encoder.h"
#include "core/io/output_file.h"

#include <utility>

namespace platform {

namespace {

class Mp3Stream final : public Mp3AudioEncoder {
public:
    Mp3Stream(Mp3Encoder encoder, OutputFile& out, SamplePrecision samples, qint64 streamStart)
        : m_encoder(std::move(encoder)), m_out(out), m_samples(samples), m_start(streamStart)
    {
    }

    SamplePrecision Precision() const override { return m_samples; }
    Result<void> Write(const int16_t* samples, int64_t frames) override { return Put(m_encoder.Encode(samples, frames)); }
    Result<void> Write(const int32_t* samples, int64_t frames) override { return Put(m_encoder.Encode(samples, frames)); }
    Result<void> Write(const float* samples, int64_t frames) override { return Put(m_encoder.Encode(samples, frames)); }

    Result<void> Finish() override
    {
        // The flush has to come first: it yields the last frames, and InfoTag gives an empty array
        // until the encoder is finished.
        if (Result<void> last = Put(m_encoder.Finish()); !last)
            return last;
        const QByteArray info = m_encoder.InfoTag();
        // Nothing is patched when the frame is empty, as with infoTag off. The tap is not told of
        // this write, so its reader keeps the first frame as the encoder first gave it.
        if (!info.isEmpty() && !m_out.WriteAt(m_start, info.constData(), info.size()))
            return Result<void>::Failed(m_out.ErrorText());
        return {};
    }

    void SetTap(Tap tap) override { m_tap = std::move(tap); }
    int Delay() const override { return m_encoder.Delay(); }
    QByteArray InfoTag() const override { return m_encoder.InfoTag(); }

private:
    Result<void> Put(const Result<std::span<const uint8_t>>& mp3)
    {
        if (!mp3)
            return Result<void>::Failed(mp3.Reason());
        if (!m_out.Write(mp3->data(), qint64(mp3->size())))
            return Result<void>::Failed(m_out.ErrorText());
        // Reached only when the file took the bytes. The span looks into the encoder's own buffer,
        // which the next Encode or Finish writes over, so a tap that wants the bytes later must
        // copy them. It may also be empty, while the encoder is still gathering samples.
        if (m_tap)
            m_tap(*mp3);
        return {};
    }

    Mp3Encoder m_encoder;
    // Not owned: the file must outlive this object, which writes to it up to Finish.
    OutputFile& m_out;
    const SamplePrecision m_samples;
    const qint64 m_start;
    Tap m_tap;
};

}  // namespace

Result<std::unique_ptr<Mp3AudioEncoder>> OpenMp3Encoder(OutputFile& out, const Mp3EncoderSetup& setup,
                                                        SamplePrecision samples, qint64 streamStart)
{
    auto opened = Mp3Encoder::Open(setup);
    if (!opened)
        return Result<std::unique_ptr<Mp3AudioEncoder>>::Failed(opened.Reason());
    return std::unique_ptr<Mp3AudioEncoder>(std::make_unique<Mp3Stream>(std::move(*opened), out, samples, streamStart));
}

}  // namespace platform
