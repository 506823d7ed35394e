// WAV output of any source: a RIFF header of the source's depth, the samples, the sizes filled in
// at the end.
#include "core/audio/audio_encoder.h"
#include "core/io/output_file.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

void Put16(QByteArray& out, uint32_t value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

void Put32(QByteArray& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

class WavEncoder : public AudioEncoder {
public:
    WavEncoder(OutputFile& out, const PcmShape& shape) : m_out(out), m_shape(shape)
    {
        // 8 to 16 bits as 16, up to 24 as 24, more as 32; a float or lossy source as floats.
        m_float = shape.bits <= 0;
        m_bytes = m_float ? 4 : shape.bits <= 16 ? 2 : shape.bits <= 24 ? 3 : 4;
    }

    Result<void> Start()
    {
        const QByteArray header = Header(m_shape.frames);
        if (!m_out.Write(header.constData(), header.size()))
            return Result<void>::Failed(m_out.ErrorText());
        return {};
    }

    SamplePrecision Precision() const override { return m_float ? SamplePrecision::Float : SamplePrecision::Int32; }
    int KeptBits() const override { return m_float ? 32 : 8 * m_bytes; }

    Result<void> Write(const int32_t* samples, int64_t frames) override
    {
        const size_t count = size_t(frames) * size_t(m_shape.channels);
        m_packed.resize(count * size_t(m_bytes));
        uint8_t* to = m_packed.data();
        const int drop = 32 - 8 * m_bytes;  // the samples come at full 32-bit scale
        for (size_t i = 0; i < count; ++i) {
            const auto value = uint32_t(samples[i]) >> drop;
            for (int b = 0; b < m_bytes; ++b)
                *to++ = uint8_t(value >> (8 * b));
        }
        return Put(frames);
    }

    Result<void> Write(const float* samples, int64_t frames) override
    {
        const size_t count = size_t(frames) * size_t(m_shape.channels);
        m_packed.resize(count * sizeof(float));
        std::memcpy(m_packed.data(), samples, m_packed.size());  // little-endian, as RIFF is
        return Put(frames);
    }

    Result<void> Finish() override
    {
        if (m_frames == m_shape.frames || !m_out.Seekable())
            return {};
        // The source said a length it did not hold: the sizes are those of what was written.
        const QByteArray header = Header(m_frames);
        if (!m_out.WriteAt(0, header.constData(), header.size()))
            return Result<void>::Failed(m_out.ErrorText());
        return {};
    }

private:
    Result<void> Put(int64_t frames)
    {
        if (!m_out.Write(m_packed.data(), qint64(m_packed.size())))
            return Result<void>::Failed(m_out.ErrorText());
        m_frames += frames;
        return {};
    }

    QByteArray Header(int64_t frames) const
    {
        const uint32_t blockAlign = uint32_t(m_shape.channels * m_bytes);
        const uint64_t dataSize = uint64_t(std::max<int64_t>(frames, 0)) * blockAlign;
        // More than 16 bits or 2 channels call for the extensible format, whose valid bits say
        // the source's own depth and whose mask where the channels belong.
        const bool extensible = (!m_float && m_bytes > 2) || m_shape.channels > 2;
        QByteArray fmt;
        Put16(fmt, extensible ? kFormatExtensible : m_float ? kFormatFloat : kFormatPcm);
        Put16(fmt, uint32_t(m_shape.channels));
        Put32(fmt, uint32_t(m_shape.rate));
        Put32(fmt, uint32_t(m_shape.rate) * blockAlign);
        Put16(fmt, blockAlign);
        Put16(fmt, uint32_t(8 * m_bytes));
        if (extensible) {
            Put16(fmt, 22);
            Put16(fmt, uint32_t(m_shape.bits > 0 ? std::min(m_shape.bits, 8 * m_bytes) : 8 * m_bytes));
            Put32(fmt, m_shape.channels == 1 ? 0x4 : m_shape.channels == 2 ? 0x3 : WaveMaskOf(m_shape.layout));
            // KSDATAFORMAT_SUBTYPE_PCM or _IEEE_FLOAT
            Put32(fmt, m_float ? kFormatFloat : kFormatPcm);
            fmt.append("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
        }
        QByteArray out("RIFF", 4);
        const uint64_t riffSize = 4 + 8 + uint64_t(fmt.size()) + 8 + dataSize;
        Put32(out, riffSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(riffSize));
        out.append("WAVEfmt ", 8);
        Put32(out, uint32_t(fmt.size()));
        out.append(fmt);
        out.append("data", 4);
        Put32(out, dataSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(dataSize));
        return out;
    }

    OutputFile& m_out;
    PcmShape m_shape;
    bool m_float = false;
    int m_bytes = 2;
    int64_t m_frames = 0;
    std::vector<uint8_t> m_packed;
};

}  // namespace

Result<EncoderHandle> OpenWavEncoder(OutputFile& out, const PcmShape& shape)
{
    auto encoder = std::make_unique<WavEncoder>(out, shape);
    if (auto started = encoder->Start(); !started)
        return Result<EncoderHandle>::Failed(started.Reason());
    return EncoderHandle(std::move(encoder));
}

}  // namespace platform
