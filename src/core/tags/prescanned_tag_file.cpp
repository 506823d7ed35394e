/*
 * Serves a file to TagLib with its ID3v2 tags scanned beforehand. The constructor finds where tags
 * may start, has each one judged and records patches; the file on disk stays as it is. readBlock
 * lays the patches over the bytes it reads, each covering exactly the bytes it replaces, so
 * offsets elsewhere hold. m_pos is the position TagLib sees, kept apart from m_file's own, which
 * the scan moves too.
 */
#include "core/tags/prescanned_tag_file.h"

#include "core/tags/id3v2_prescan.h"
#include "core/mpeg/stream_end.h"
#include "core/mpeg/stream_start.h"

#include <algorithm>
#include <cstring>

namespace {

// A chunk walk stops after this many chunks: a crafted file could hold millions of empty ones.
constexpr int kMaxChunks = 10000;
constexpr qint64 kSearchBlock = 1024 * 1024;
// A tag dropped whole is hidden up to the tags at the file's end, which TagLib still reads.
constexpr qint64 kUpToTheEndTags = -1;

// The bytes 00 00 01 00 mean 256 in big-endian order and 65536 in little-endian.
uint32_t ChunkSize(const uchar* p, bool bigEndian)
{
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace

PrescannedTagFile::PrescannedTagFile(const QString& path) : m_file(path), m_name(QFile::encodeName(path))
{
    if (!m_file.open(QIODevice::ReadOnly))
        return;
    m_size = m_file.size();
    for (const Place& place : TagPlaces())
        Prescan(place);
}

std::vector<PrescannedTagFile::Place> PrescannedTagFile::TagPlaces()
{
    std::vector<Place> places;
    m_file.seek(0);
    const QByteArray start = m_file.read(12);
    if (start.startsWith("ID3"))
        return {{0, kUpToTheEndTags}};
    // RIFF and AIFF files: their ID3 chunks.
    const bool riff = (start.startsWith("RIFF") || start.startsWith("RIFX")) && start.mid(8, 4) == "WAVE";
    const bool aiff = start.startsWith("FORM") && (start.mid(8, 4) == "AIFF" || start.mid(8, 4) == "AIFC");
    if (riff || aiff) {
        // RIFX and FORM files store their sizes big-endian, RIFF files little-endian.
        const bool bigEndian = !start.startsWith("RIFF");
        qint64 pos = 12;
        for (int chunks = 0; chunks < kMaxChunks && pos + 8 <= m_size && m_file.seek(pos); ++chunks) {
            const QByteArray header = m_file.read(8);
            if (header.size() < 8)
                break;
            const uint32_t size =
                ChunkSize(reinterpret_cast<const uchar*>(header.constData()) + 4, bigEndian);
            if (header.startsWith("ID3 ") || header.startsWith("id3 "))
                places.push_back({pos + 8, pos + 8 + qint64(size)});  // no chunk after it is hidden
            // Chunks start at even offsets, so an odd size has a pad byte after it: size 5 moves
            // on by 8 + 5 + 1 = 14. The 64-bit sum keeps a size near 4 GiB from wrapping and
            // sending the walk backwards.
            pos += 8 + qint64(size) + (size & 1);
        }
        return places;
    }
    if (start.startsWith("fLaC") || start.startsWith("OggS"))
        return places;
    // Anything else may be an MP3, where TagLib takes the first "ID3" before the first frame.
    const std::optional<qint64> audio = stream_start::AudioStart(m_file);
    const qint64 until = audio ? *audio : m_size;
    for (qint64 pos = 0; pos < until && m_file.seek(pos); pos += kSearchBlock) {
        // Two bytes beyond the block are read so that an "ID3" straddling two blocks is found, as
        // is one that starts on the last byte before until.
        const QByteArray block = m_file.read(std::min(kSearchBlock + 2, until + 2 - pos));
        if (const qsizetype at = block.indexOf("ID3"); at >= 0 && pos + at < until) {
            places.push_back({pos + at, kUpToTheEndTags});
            break;
        }
    }
    return places;
}

void PrescannedTagFile::Prescan(const Place& place)
{
    const qint64 offset = place.offset;
    if (!m_file.seek(offset))
        return;
    const QByteArray header = m_file.read(10);
    const std::optional<int64_t> size = id3v2_prescan::TagSize(header);
    if (!size)
        return;
    // The header may claim more than the file holds; the patch must not reach past the file's end.
    const qint64 length = std::min<qint64>(*size, m_size - offset);
    // A tag too large is judged by its header alone, never read.
    const id3v2_prescan::Verdict verdict = *size > id3v2_prescan::kMaxTagBytes || !m_file.seek(offset)
                                               ? id3v2_prescan::Scan(header)
                                               : id3v2_prescan::Scan(m_file.read(length));
    for (const QString& what : std::as_const(verdict.dropped))
        m_dropped << what;
    if (verdict.action == id3v2_prescan::Verdict::Action::Replace) {
        // The replacement is as long as the header claims, so it is cut to what the file has: of a
        // 5000-byte tag with 3000 bytes left, 3000 are patched.
        m_patches.push_back({offset, length, verdict.replacement.left(length)});
    } else if (verdict.action == id3v2_prescan::Verdict::Action::Drop) {
        const qint64 until =
            place.hideUntil == kUpToTheEndTags ? stream_end::AudioLimit(m_file.fileName()) : place.hideUntil;
        // Empty bytes stand for zeros in readBlock. At least the 10 header bytes are hidden, so
        // the "ID3" mark is gone even when until lies close to offset or before it, and never more
        // than the tag's own length.
        m_patches.push_back({offset, std::min(length, std::max<qint64>(10, until - offset)), {}});
    }
}

TagLib::FileName PrescannedTagFile::name() const
{
    // m_name is a member so that the bytes pointed to outlive this call.
    return m_name.constData();
}

TagLib::ByteVector PrescannedTagFile::readBlock(unsigned long length)
{
    const qint64 count = std::clamp<qint64>(m_size - m_pos, 0, qint64(length));
    if (count == 0 || !m_file.seek(m_pos))
        return {};
    QByteArray bytes = m_file.read(count);
    for (const Patch& patch : m_patches) {
        // The overlap of this read and the patch, in file offsets. A 40-byte read at 120 against a
        // patch at 100 of length 50 gives 120 to 150: 30 bytes, taken from byte 20 of the patch.
        const qint64 from = std::max(m_pos, patch.offset);
        const qint64 to = std::min(m_pos + bytes.size(), patch.offset + patch.length);
        if (from >= to)
            continue;
        char* into = bytes.data() + (from - m_pos);
        if (patch.bytes.isEmpty())
            std::memset(into, 0, size_t(to - from));
        else
            std::memcpy(into, patch.bytes.constData() + (from - patch.offset), size_t(to - from));
    }
    m_pos += bytes.size();
    return TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()));
}

void PrescannedTagFile::seek(long offset, Position p)
{
    const qint64 from = p == Beginning ? 0 : p == Current ? m_pos : m_size;
    // A position before the start becomes 0; one past the end is kept, and readBlock then returns
    // nothing.
    m_pos = std::max<qint64>(0, from + offset);
}
