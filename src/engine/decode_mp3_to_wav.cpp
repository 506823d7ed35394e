// The decoding run: one MP3 file into one 16-bit stereo WAV file, by way of a temporary file so
// that the header can be written with its final sizes.
#include "engine/log.h"
#include "engine/transcoder.h"
#include "platform/file.h"
#include "platform/known_folders.h"
#include "platform/madx.h"

#include <QFile>
#include <QTemporaryFile>

#include <array>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t kCopyBlockBytes = 1024;

// Least significant byte first, whatever the byte order of the machine: 0x01020304 is stored as 04
// 03 02 01.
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

// The caller must keep dataBytes at or below the 32-bit maximum less 36, or the RIFF size wraps
// around.
std::array<uint8_t, 44> WavHeader(uint32_t dataBytes, uint32_t sampleRate)
{
    std::array<uint8_t, 44> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 1000 bytes of samples give 1036 here and
    // 1000 in the data size.
    PutLe32(&h[4], dataBytes + 36);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLe32(&h[16], 16);
    PutLe16(&h[20], 1);  // PCM
    PutLe16(&h[22], 2);  // channels
    PutLe32(&h[24], sampleRate);
    // Bytes per second: a frame is two channels of two bytes, so 44100 Hz gives 176400.
    PutLe32(&h[28], sampleRate * 4);
    PutLe16(&h[32], 4);
    PutLe16(&h[34], 16);
    std::memcpy(&h[36], "data", 4);
    PutLe32(&h[40], dataBytes);
    return h;
}

// Writes n bytes to the temporary file; a short write is a file error.
void Append(QTemporaryFile& temp, const uint8_t* data, uint32_t n)
{
    if (n > 0 && temp.write(reinterpret_cast<const char*>(data), n) != qint64(n))
        throw platform::CFileException(temp.fileName(), temp.errorString());
}

}  // namespace

// Returns false with a logged reason when the run is stopped or the source yields no usable audio;
// file errors on the temporary file or the target are thrown. The target is not created until
// decoding has succeeded, so a run that ends earlier leaves an existing file there as it was.
bool CTranscoder::DecodeMp3ToWav(const QString& source, const QString& target)
{
    MadxState state;
    DecoderStatus status{};
    std::vector<uint8_t> input(kMadxInputBufferBytes);
    std::vector<uint8_t> output(kMadxOutputBufferBytes);
    if (madx_init(output.data(), &state) != 0) {
        WriteLogStrings("Cannot start the MP3 decoder for %s", source, QString());
        return false;
    }

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        WriteLogStrings("Cannot open %s: %s", source, in.errorString());
        return false;
    }
    const uint64_t length = uint64_t(in.size());
    // Counts the bytes asked for, not those received; it serves the progress figure alone.
    uint64_t requested = 0;

    // Removed on every path, exceptions included, by its destructor.
    QTemporaryFile temp(platform::TempFolder() + QStringLiteral("/NEWXXXXXX.tmp"));
    if (!temp.open()) {
        WriteLogStrings("Cannot create a temporary file in %s: %s", platform::TempFolder(),
                        temp.errorString());
        return false;
    }

    // Each pass acts on what the decoder reports: more input is read in, a full output buffer is
    // emptied into the temporary file, and an end or an error leaves the loop.
    for (bool decoding = true; decoding;) {
        if (Cancelled()) {
            WriteLogStrings("Conversion of %s stopped", source, QString());
            return false;
        }
        const int result = madx_read(input.data(), output.data(), &state, &status);
        if (status.Message[0] != '\0')
            std::printf("%s\n", status.Message);
        switch (result) {
        case MADX_ERROR:
            std::printf("Unrecoverable error %s\n", status.Message);
            Append(temp, output.data(), status.WriteSize);  // keep what was decoded
            decoding = false;
            break;
        case MADX_MORE_INPUT: {
            if (length != 0) {
                requested += status.ReadSize;
                Progress(int(requested * 100 / length));
            }
            // Input goes where the decoder points, or to the beginning of the buffer when it names
            // no place.
            uint8_t* start = status.BufferStart ? status.BufferStart : input.data();
            const qint64 read = in.read(reinterpret_cast<char*>(start), status.ReadSize);
            if (read == qint64(status.ReadSize)) {
                std::printf(status.BufferStart ? "Filling buffer.\n" : "Fill buffer full.\n");
            } else {
                status.EndOfInput = 1;
                // The decoder must learn how many bytes really arrived. A failed read returns -1,
                // which is raised to 0 because as an unsigned number it would be 4294967295.
                status.ReadSize = uint32_t(std::max<qint64>(read, 0));
            }
            break;
        }
        case MADX_BUFFER_FULL: Append(temp, output.data(), status.WriteSize); break;
        case MADX_END:
            Append(temp, output.data(), status.WriteSize);
            decoding = false;
            break;
        default: break;
        }
    }
    // Copied out before the decoder state is torn down.
    const uint32_t sampleRate = state.SampleRate;
    madx_deinit(&state);
    in.close();

    const uint64_t pcmBytes = uint64_t(temp.size());
    // A decoder error also leads here, so whatever was decoded before it still becomes a WAV file;
    // only an empty result is refused.
    if (pcmBytes == 0 || sampleRate == 0) {
        WriteLogStrings("No MP3 audio could be decoded from %s", source, QString());
        return false;
    }
    // The header adds 36 to this count in 32 bits, so 4294967259 is the largest that fits.
    if (pcmBytes > std::numeric_limits<uint32_t>::max() - 36) {
        WriteLogStrings("The decoded audio of %s is too long for a WAV file", source, QString());
        return false;
    }
    // Writing left the position at the end, where the copy below would find nothing to read.
    if (!temp.seek(0))
        throw platform::CFileException(temp.fileName(), temp.errorString());

    platform::CFile out(target, platform::CFile::modeCreate);  // throws when it cannot be created
    const auto header = WavHeader(uint32_t(pcmBytes), sampleRate);
    out.Write(header.data(), uint32_t(header.size()));
    char block[kCopyBlockBytes];
    // The last block is usually short, so n bytes are written: 5000 bytes go out as four blocks of
    // 1024 and one of 904.
    for (qint64 n; (n = temp.read(block, sizeof block)) > 0;)
        out.Write(block, uint32_t(n));
    out.Close();
    Progress(100);
    return true;
}
