/*
 * Recognises ID3v1, ID3v2, APE and Lyrics3 tags at the edges of a byte range. Each Detect peeks at
 * the place where its marker must stand, works out the tag's full extent from a fixed length, a
 * size field or a search, and returns null when the marker is missing or the extent leaves the
 * range. The returned tag's offset and size cover all its bytes, headers and footers included, so
 * a caller can cut it off the range.
 */
#include "core/mpeg/tags.h"

#include "core/mpeg/audio_file_reader.h"
#include "core/mpeg/mpa_exception.h"
#include "core/mpeg/id3v2_header.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kLyrics3v1Window = 5100;

bool BytesAre(const uint8_t* bytes, const char* text)
{
    return std::memcmp(bytes, text, std::strlen(text)) == 0;
}

// A tag must lie inside the audio range; a size field that points outside it is no tag.
bool FitsAtEnd(uint32_t offset, uint32_t size, uint32_t probeEnd, uint32_t begin)
{
    // The first test keeps probeEnd - size from wrapping below zero.
    return size <= probeEnd && probeEnd - size >= begin && offset == probeEnd - size;
}

}  // namespace

void MpegTag::SetVersionParts(uint8_t major, uint8_t minor, uint8_t release)
{
    // Parts are decimal digits of one number: 2, 3, 0 gives about 2.3. A part above 9 would carry
    // into the one before it.
    m_version = float(major) + 0.1f * float(minor) + 0.01f * float(release);
}

std::unique_ptr<MpegTag> Id3v1Tag::Detect(AudioFileReader& reader, bool, uint32_t begin, uint32_t end)
{
    if (end < 128 || end - 128 < begin)
        return nullptr;
    uint32_t probe = end - 128;
    const uint8_t* bytes = reader.PeekBytes(128, probe);
    if (!BytesAre(bytes, "TAG"))
        return nullptr;
    std::unique_ptr<Id3v1Tag> tag(new Id3v1Tag(reader, QStringLiteral("ID3"), probe, 128));
    // ID3v1.1 takes the last two comment bytes for a track number: a zero at 125, then the track
    // at 126.
    if (bytes[125] == 0 && bytes[126] != 0)
        tag->SetVersionParts(1, 1);
    else
        tag->SetVersionParts(1, 0);
    return tag;
}

std::unique_ptr<MpegTag> Id3v2Tag::Detect(AudioFileReader& reader, bool atEnd, uint32_t begin, uint32_t end)
{
    if (atEnd && end < 10)
        return nullptr;
    // At the end the last ten bytes are the footer, marked "3DI"; at the start the first ten are
    // the header, marked "ID3". Both share one layout, so the reads below serve either.
    uint32_t probe = atEnd ? end - 10 : begin;
    const uint8_t* b = reader.PeekBytes(10, probe);
    if (!BytesAre(b, atEnd ? "3DI" : "ID3"))
        return nullptr;
    std::unique_ptr<Id3v2Tag> tag(new Id3v2Tag(reader, QStringLiteral("ID3")));
    tag->SetVersionParts(2, b[3], b[4]);
    tag->m_unsynchronisation = b[5] & 0x80;
    tag->m_extendedHeader = b[5] & 0x40;
    tag->m_experimental = b[5] & 0x20;
    tag->m_footer = b[5] & 0x10;
    tag->m_size = platform::Id3v2TagLength(b);
    if (atEnd) {
        // probe + 10 is end. An oversized length makes the subtraction wrap, but FitsAtEnd then
        // refuses it because the size exceeds end.
        if (!FitsAtEnd(probe + 10 - tag->m_size, tag->m_size, end, begin))
            return nullptr;
        tag->m_offset = probe + 10 - tag->m_size;
    } else {
        if (uint64_t(probe) + tag->m_size > end)
            return nullptr;
        tag->m_offset = probe;
    }
    return tag;
}

std::unique_ptr<MpegTag> ApeTag::Detect(AudioFileReader& reader, bool atEnd, uint32_t begin, uint32_t end)
{
    if (atEnd && end < 32)
        return nullptr;
    // The 32-byte block read here is the footer at the end of the range and the header at its
    // start.
    uint32_t probe = atEnd ? end - 32 : begin;
    uint32_t at = probe;
    if (!BytesAre(reader.PeekBytes(8, at, true), "APETAGEX"))
        return nullptr;
    const uint32_t versionNumber = reader.ReadLittleEndian(4, at);
    uint32_t size = reader.ReadLittleEndian(4, at);
    const uint32_t items = reader.ReadLittleEndian(4, at);
    const uint32_t flags = reader.ReadLittleEndian(4, at);

    std::unique_ptr<ApeTag> tag(new ApeTag(reader, QStringLiteral("APE")));
    tag->m_version = float(versionNumber) * 0.001f;
    tag->m_itemCount = items;
    // Version 1000 becomes 1.0 and has no flags to read, so fixed values stand in; 2000 becomes
    // 2.0 and its flags count.
    if (tag->m_version > 1.0f) {
        tag->m_hasHeader = flags & 0x80000000u;
        tag->m_flag30 = flags & 0x40000000u;
    } else {
        tag->m_hasHeader = false;
        tag->m_flag30 = true;
    }
    if (tag->m_hasHeader) {
        if (size > UINT32_MAX - 32)
            return nullptr;
        // The size field leaves out the header. With end 10000 and a field of 1000, the size
        // becomes 1032 and the tag starts at 8968.
        size += 32;
    }
    tag->m_size = size;
    if (atEnd) {
        // The first test, in 64 bits, keeps the offset from going negative before it is narrowed
        // to 32 bits.
        if (uint64_t(probe) + 32 < size
            || !FitsAtEnd(uint32_t(uint64_t(probe) + 32 - size), size, end, begin))
            return nullptr;
        tag->m_offset = probe + 32 - size;
    } else {
        if (uint64_t(probe) + size > end)
            return nullptr;
        tag->m_offset = probe;
    }
    return tag;
}

std::unique_ptr<MpegTag> Lyrics3Tag::Detect(AudioFileReader& reader, bool, uint32_t begin, uint32_t end)
{
    if (end < 9)
        return nullptr;
    uint32_t probe = end - 9;
    const uint8_t* marker = reader.PeekBytes(9, probe, false, true);
    std::unique_ptr<Lyrics3Tag> tag(new Lyrics3Tag(reader, QStringLiteral("Lyrics3")));

    if (BytesAre(marker, "LYRICS200")) {
        if (probe < 6)
            return nullptr;
        uint32_t at = probe - 6;
        const uint8_t* digits = reader.PeekBytes(6, at);
        // The size is six characters, padded with spaces or zeros; reading stops at the first
        // other character. Six digits cannot overflow n.
        uint32_t n = 0;
        int i = 0;
        while (i < 6 && digits[i] == ' ')
            ++i;
        for (; i < 6 && digits[i] >= '0' && digits[i] <= '9'; ++i)
            n = n * 10 + uint32_t(digits[i] - '0');
        if (n > probe - 6 || probe - 6 - n < begin)
            return nullptr;
        tag->SetVersionParts(2, 0);
        // n counts the bytes before the size field; the 15 added are that field and the marker.
        // With end 5000 and n 200, the tag starts at 4785 and is 215 long.
        tag->m_offset = probe - 6 - n;
        tag->m_size = n + 15;
        return tag;
    }

    if (BytesAre(marker, "LYRICSEND")) {
        tag->SetVersionParts(1, 0);
        const uint32_t from = probe < kLyrics3v1Window ? 0 : probe - kLyrics3v1Window;
        // Version 1 stores no size, so its opening marker is searched for from the front of the
        // window, never before begin; the earliest match wins.
        for (uint32_t at = std::max(from, begin); at < probe; ++at) {
            uint32_t position = at;
            if (BytesAre(reader.PeekBytes(11, position), "LYRICSBEGIN")) {
                tag->m_offset = at;
                tag->m_size = probe - at + 9;
                return tag;
            }
        }
        // An end marker without its opening one is reported as corruption, not as an absent tag.
        throw MpaException(MpaException::CorruptLyricsTag);
    }
    return nullptr;
}
