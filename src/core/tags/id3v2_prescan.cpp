#include "core/tags/id3v2_prescan.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace id3v2_prescan {
namespace {

constexpr int kHeaderBytes = 10;
constexpr int kFooterBytes = 10;

// Header flags.
constexpr uint8_t kTagUnsync = 0x80;
constexpr uint8_t kExtendedHeader = 0x40;
constexpr uint8_t kFooter = 0x10;

uint32_t BigEndian(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    return uint32_t(uchar(b[at])) << 24 | uint32_t(uchar(b[at + 1])) << 16 | uint32_t(uchar(b[at + 2])) << 8
           | uint32_t(uchar(b[at + 3]));
}

// A synchsafe number, or, as TagLib reads one whose bytes are not all below 0x80, a plain one.
uint32_t SynchsafeOrPlain(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (uchar(b[at + i]) & 0x80)
            return BigEndian(b, at);
        value = value << 7 | uchar(b[at + i]);
    }
    return value;
}

QByteArray Synchsafe(uint32_t value)
{
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 7)
        b[i] = char(value & 0x7F);
    return b;
}

// FF 00 back to FF.
QByteArray Resynchronised(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        out += data[i];
        if (uchar(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == 0)
            ++i;
    }
    return out;
}

bool ValidFrameId(const QByteArray& data, qsizetype at)
{
    if (at < 0 || at + 4 > data.size())
        return false;
    return std::all_of(data.begin() + at, data.begin() + at + 4,
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

QString MiB(int64_t bytes)
{
    return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
}

}  // namespace

std::optional<int64_t> TagSize(const QByteArray& header)
{
    if (header.size() < kHeaderBytes || !header.startsWith("ID3") || uchar(header[3]) == 0xFF
        || uchar(header[4]) == 0xFF)
        return std::nullopt;
    for (int i = 6; i < 10; ++i)
        if (uchar(header[i]) & 0x80)
            return std::nullopt;
    const bool footer = uchar(header[3]) >= 4 && (uchar(header[5]) & kFooter);
    return int64_t(kHeaderBytes) + SynchsafeOrPlain(header, 6) + (footer ? kFooterBytes : 0);
}

int64_t InflatedSize(const char* data, int64_t size, int64_t limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 0;
    std::array<Bytef, 64 * 1024> out{};
    int64_t total = 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(std::min<int64_t>(size, UINT32_MAX));
    for (int result = Z_OK; result == Z_OK && total <= limit;) {
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        result = inflate(&stream, Z_NO_FLUSH);  // Z_BUF_ERROR: the data ends before the stream
        total += int64_t(out.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    return total;
}

namespace {

// One pass: the frames to drop, and the tag without them.
Verdict ScanOnce(const QByteArray& tag)
{
    Verdict verdict;
    const std::optional<int64_t> size = TagSize(tag.left(kHeaderBytes));
    if (!size)
        return verdict;
    const int major = uchar(tag[3]);
    const uint8_t flags = uchar(tag[5]);
    if (*size > kMaxTagBytes) {
        verdict.action = Verdict::Action::Drop;
        verdict.dropped << QStringLiteral("an ID3v2 tag of %1, over the %2 a tag may have")
                               .arg(MiB(*size), MiB(kMaxTagBytes));
        return verdict;
    }
    if (major < 3 || major > 4)  // ID3v2.2 frames are never compressed; later versions TagLib does not read
        return verdict;

    // The frames as TagLib walks them: after a whole-tag resynchronisation (ID3v2.3), past the
    // extended header, short of the footer, up to the padding or the first frame it refuses.
    QByteArray data = tag.mid(kHeaderBytes, qsizetype(*size) - kHeaderBytes);
    if (major == 3 && (flags & kTagUnsync))
        data = Resynchronised(data);
    qsizetype pos = 0;
    qsizetype end = data.size();
    if ((flags & kExtendedHeader) && data.size() >= 4 && SynchsafeOrPlain(data, 0) <= uint32_t(end))
        pos = SynchsafeOrPlain(data, 0);
    if (major == 4 && (flags & kFooter) && end >= kFooterBytes)
        end -= kFooterBytes;
    QByteArray kept;
    int64_t inflatedTotal = 0;
    while (pos + kHeaderBytes < end && data[pos] != 0) {
        int64_t frameSize = major == 3 ? BigEndian(data, pos + 4) : SynchsafeOrPlain(data, pos + 4);
        // Some writers give an ID3v2.4 frame a plain size; TagLib takes it when only it leads to
        // the next frame.
        if (major == 4 && frameSize > 127 && !ValidFrameId(data, pos + kHeaderBytes + qsizetype(frameSize))) {
            const int64_t plain = BigEndian(data, pos + 4);
            if (ValidFrameId(data, pos + kHeaderBytes + qsizetype(plain)))
                frameSize = plain;
        }
        const uint8_t format = uchar(data[pos + 9]);
        const bool compressed = major == 3 ? (format & 0x80) : (format & 0x08);
        const bool encrypted = major == 3 ? (format & 0x40) : (format & 0x04);
        const bool lengthIndicator = major == 4 && (format & 0x01);
        if (!ValidFrameId(data, pos) || frameSize <= ((compressed || lengthIndicator) ? 4 : 0)
            || frameSize > end - pos)
            break;
        const QByteArray frame = data.mid(pos, kHeaderBytes + qsizetype(frameSize));
        bool drop = false;
        if (compressed && !encrypted) {
            // Measured on the bytes as they are and once resynchronised, whichever TagLib inflates.
            const int64_t budget = std::min(kMaxInflatedFrameBytes, kMaxTagBytes - inflatedTotal);
            QByteArray payload = frame.mid(kHeaderBytes + 4);
            int64_t inflated = InflatedSize(payload.constData(), payload.size(), budget);
            if (major == 4 && ((format & 0x02) || (flags & kTagUnsync)) && inflated <= budget) {
                payload = Resynchronised(frame.mid(kHeaderBytes)).mid(4);
                inflated = std::max(inflated, InflatedSize(payload.constData(), payload.size(), budget));
            }
            if (inflated > budget) {
                drop = true;
                verdict.dropped << (inflated > kMaxInflatedFrameBytes
                                        ? QStringLiteral("a compressed %1 frame that inflates past %2")
                                              .arg(QString::fromLatin1(frame.left(4)),
                                                   MiB(kMaxInflatedFrameBytes))
                                        : QStringLiteral("a compressed %1 frame that takes the tag past %2")
                                              .arg(QString::fromLatin1(frame.left(4)), MiB(kMaxTagBytes)));
            } else {
                inflatedTotal += inflated;
            }
        }
        if (!drop)
            kept += frame;
        pos += kHeaderBytes + qsizetype(frameSize);
    }
    if (verdict.dropped.isEmpty())
        return verdict;

    // The same tag without them, as long as it was: frames resynchronised already, no extended
    // header, padding in place of a footer.
    uint8_t newFlags = flags & ~(kExtendedHeader | kFooter);
    if (major == 3)
        newFlags &= ~kTagUnsync;
    QByteArray out = tag.left(5);
    out += char(newFlags);
    out += Synchsafe(uint32_t(*size - kHeaderBytes));
    out += kept;
    out += QByteArray(qsizetype(*size) - out.size(), '\0');
    verdict.action = Verdict::Action::Replace;
    verdict.replacement = out;
    return verdict;
}

}  // namespace

Verdict Scan(const QByteArray& tag)
{
    Verdict verdict = ScanOnce(tag);
    // What TagLib is given must pass the scan itself: frames moved up could read differently
    // (a size guessed from what follows). A tag that does not is left out whole.
    if (verdict.action == Verdict::Action::Replace
        && ScanOnce(verdict.replacement).action != Verdict::Action::Keep) {
        verdict.action = Verdict::Action::Drop;
        verdict.replacement.clear();
    }
    return verdict;
}

}  // namespace id3v2_prescan
