#include "flac_writer.h"

#include <QFile>

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <cmath>
#include <memory>

namespace test {

namespace {

struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
};
struct BlockDeleter {
    void operator()(FLAC__StreamMetadata* b) const { FLAC__metadata_object_delete(b); }
};

// data is the QFile given to init_stream as client data. A short write counts as fatal, so a full
// disk makes WriteFlac return false.
FLAC__StreamEncoderWriteStatus WriteToFile(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                           uint32_t, uint32_t, void* data)
{
    auto* file = static_cast<QFile*>(data);
    return file->write(reinterpret_cast<const char*>(buffer), qint64(bytes)) == qint64(bytes)
               ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
               : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

}  // namespace

bool WriteFlac(const QString& path, const std::vector<int32_t>& samples, const FlacFormat& format)
{
    const std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
    FLAC__stream_encoder_set_channels(encoder.get(), unsigned(format.channels));
    FLAC__stream_encoder_set_bits_per_sample(encoder.get(), unsigned(format.bits));
    FLAC__stream_encoder_set_sample_rate(encoder.get(), unsigned(format.rate));
    FLAC__stream_encoder_set_compression_level(encoder.get(), 5);
    FLAC__stream_encoder_set_streamable_subset(encoder.get(), false);  // 32 bits and odd rates
    // The encoder keeps pointers to these blocks without owning them, so they have to stay alive
    // until finish has run.
    std::vector<std::unique_ptr<FLAC__StreamMetadata, BlockDeleter>> blocks;
    if (!format.comments.empty()) {
        blocks.emplace_back(FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT));
        for (const auto& [key, value] : format.comments) {
            FLAC__StreamMetadata_VorbisComment_Entry entry;
            FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, key.constData(), value.constData());
            // false hands the entry's allocated memory to the block, which frees it later.
            FLAC__metadata_object_vorbiscomment_append_comment(blocks.back().get(), entry, false);
        }
    }
    if (!format.cover.isEmpty()) {
        blocks.emplace_back(FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE));
        FLAC__StreamMetadata* picture = blocks.back().get();
        picture->data.picture.type = FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
        // true makes the block copy the bytes, because it frees its own data and could not free a
        // literal or the QByteArray's buffer.
        FLAC__metadata_object_picture_set_mime_type(picture, const_cast<char*>("image/png"), true);
        FLAC__metadata_object_picture_set_data(
            picture, reinterpret_cast<FLAC__byte*>(const_cast<char*>(format.cover.constData())),
            FLAC__uint32(format.cover.size()), true);
    }
    std::vector<FLAC__StreamMetadata*> raw;
    for (const auto& block : blocks)
        raw.push_back(block.get());
    if (!raw.empty())
        FLAC__stream_encoder_set_metadata(encoder.get(), raw.data(), unsigned(raw.size()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = false;
    if (format.stateLength) {
        // libFLAC opens the path itself here, and can then seek back at the end to complete
        // STREAMINFO. The open above has already shown that the path is writable.
        file.close();
        ok = FLAC__stream_encoder_init_file(encoder.get(), QFile::encodeName(path).constData(), nullptr, nullptr)
             == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    } else {
        // No seek callback: the encoder cannot go back to fill in the length and the MD5.
        ok = FLAC__stream_encoder_init_stream(encoder.get(), WriteToFile, nullptr, nullptr, nullptr, &file)
             == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    }
    if (!ok)
        return false;
    // libFLAC counts samples per channel: 88200 values in 2 channels are 44100 frames.
    const auto frames = unsigned(samples.size() / size_t(format.channels));
    ok = FLAC__stream_encoder_process_interleaved(encoder.get(), samples.data(), frames);
    // finish stands first so that it runs even after a failed process call; it flushes the last
    // block.
    return FLAC__stream_encoder_finish(encoder.get()) && ok;
}

std::vector<int32_t> FlacTone(double frequency, const FlacFormat& format, int64_t frames, double level)
{
    // Full scale is 2^(bits-1): level 0.5 at 16 bits gives a peak of 16384.
    const double peak = std::ldexp(level, format.bits - 1);
    std::vector<int32_t> samples;
    samples.reserve(size_t(frames * format.channels));
    for (int64_t f = 0; f < frames; ++f) {
        const auto v = int32_t(std::lround(peak * std::sin(2 * M_PI * frequency * double(f) / format.rate)));
        for (int c = 0; c < format.channels; ++c)
            samples.push_back(v);
    }
    return samples;
}

QByteArray WithMetadataBlock(const QByteArray& flac, int type, const QByteArray& body)
{
    // "fLaC", then STREAMINFO: a 4-byte block header and 34 bytes, not the last block any more.
    QByteArray out = flac.left(4 + 4 + 34);
    out[4] = char(out[4] & 0x7f);
    // Read from the input, since the flag in out is already cleared. If STREAMINFO was the last
    // block, the new one becomes the last.
    const bool last = (uchar(flac[4]) & 0x80) != 0;
    const auto size = uint32_t(body.size());
    // The length is 24 bits, big-endian: a body of 300 bytes is stored as 00 01 2C.
    out.append(char((last ? 0x80 : 0) | type)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    out.append(body);
    out.append(flac.mid(4 + 4 + 34));
    return out;
}

// STREAMINFO's 36-bit sample count lies in the eight bytes from offset 18 of the file.
QByteArray WithStatedFrames(QByteArray flac, uint64_t frames)
{
    uint64_t packed = 0;
    for (int i = 0; i < 8; ++i)
        packed = (packed << 8) | uchar(flac[18 + i]);
    packed = (packed & ~((uint64_t(1) << 36) - 1)) | frames;
    for (int i = 7; i >= 0; --i, packed >>= 8)
        flac[18 + i] = char(packed & 0xff);
    return flac;
}

QByteArray AudioFramesOf(const QByteArray& flac)
{
    qsizetype at = 4;  // "fLaC"
    for (bool last = false; !last && at + 4 <= flac.size();) {
        last = (uchar(flac[at]) & 0x80) != 0;
        const qsizetype length = (qsizetype(uchar(flac[at + 1])) << 16) | (qsizetype(uchar(flac[at + 2])) << 8)
                                 | qsizetype(uchar(flac[at + 3]));
        at += 4 + length;
    }
    return flac.mid(at);
}

}  // namespace test
