#pragma once

#include "be_config.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace platform {

// The encoder's seven entry points, implemented over libmp3lame. A status of 0 is success.

using BE_ERR = uint32_t;
constexpr BE_ERR BE_ERR_SUCCESSFUL = 0;
constexpr BE_ERR BE_ERR_INVALID_FORMAT = 1;
constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 2;
constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 3;
constexpr BE_ERR BE_ERR_INVALID_HANDLE = 4;
constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 5;

struct LameStream;
using HBE_STREAM = LameStream*;

#pragma pack(push, 1)
struct BE_VERSION {
    uint8_t byDLLMajorVersion;
    uint8_t byDLLMinorVersion;
    uint8_t byMajorVersion;
    uint8_t byMinorVersion;
    uint8_t byDay;
    uint8_t byMonth;
    uint16_t wYear;
    char zHomepage[129];
    uint8_t byAlphaLevel;
    uint8_t byBetaLevel;
    uint8_t byMMXEnabled;
    uint8_t btReserved[125];
};
#pragma pack(pop)
static_assert(sizeof(BE_VERSION) == 265);

/// Opens a stream for a BE_CONFIG_LAME record. samples: 16-bit samples per chunk (all
/// channels); bufferSize: output bytes a chunk may need. inputChannels is the channel count of
/// the samples that will be handed over (1 or 2); 0 takes it from the mode (mono 1, else 2).
BE_ERR beInitStream(const BE_CONFIG* config, uint32_t* samples, uint32_t* bufferSize, HBE_STREAM* stream,
                    int inputChannels = 0);
/// Encodes sampleCount interleaved 16-bit samples; *outputBytes gets the MP3 bytes produced.
BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t sampleCount, const int16_t* samples, uint8_t* output,
                     uint32_t* outputBytes);
/// The same for 32-bit integer samples at full scale (24- and 32-bit sources keep their bits).
BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t sampleCount, const int32_t* samples, uint8_t* output,
                     uint32_t* outputBytes);
/// The same for float samples within ±1.
BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t sampleCount, const float* samples, uint8_t* output,
                     uint32_t* outputBytes);
/// Flushes the last MP3 bytes.
BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* outputBytes);
/// Closes the stream. When the stream still owes its file a VBR/Info tag, its state is kept
/// until beWriteInfoTag or beWriteVBRHeader has written it.
BE_ERR beCloseStream(HBE_STREAM stream);
/// Drops a stream, open or closed, whatever tag it still owes (a run that failed).
void beReleaseStream(HBE_STREAM stream);
/// How many streams hold memory now (open, or closed and owing a tag); for leak checks.
size_t beStreamsInUse();
BE_ERR beVersion(BE_VERSION* version);
/// Writes the tag of the most recently closed stream that owes one into the file's first frame.
BE_ERR beWriteVBRHeader(const QString& path);
/// Writes the stream's VBR/Info tag (when its settings asked for one) into the file's first
/// frame, which starts at audioStart (past an ID3v2 tag written before the stream), then
/// releases the stream.
BE_ERR beWriteInfoTag(HBE_STREAM stream, const QString& path, qint64 audioStart = 0);

/// Owns a stream until it is released to be closed: dropped with whatever it owed on every
/// early return, so a failed run keeps no encoder state behind.
class EncoderStream {
public:
    explicit EncoderStream(HBE_STREAM stream) : m_stream(stream) {}
    ~EncoderStream()
    {
        if (m_stream)
            beReleaseStream(m_stream);
    }
    EncoderStream(const EncoderStream&) = delete;
    EncoderStream& operator=(const EncoderStream&) = delete;

    HBE_STREAM Get() const { return m_stream; }
    /// Gives the stream up (to beCloseStream and beWriteInfoTag).
    HBE_STREAM Release() { return std::exchange(m_stream, nullptr); }

private:
    HBE_STREAM m_stream;
};

}  // namespace platform
