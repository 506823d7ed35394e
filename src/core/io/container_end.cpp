#include "core/io/container_end.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <cstdint>

namespace platform {

namespace {

constexpr int kMaxChunks = 4096;  // more chunks before the sound data than any writer makes

uint32_t Read32(const char* p, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<uint32_t>(p) : qFromLittleEndian<uint32_t>(p);
}

// Ogg's own CRC: polynomial 0x04c11db7, most significant bit first, starting from 0.
uint32_t OggCrc(const char* data, qsizetype size)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (qsizetype i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ uint8_t(data[i])) & 0xff];
    return crc;
}

constexpr qsizetype kOggHeader = 27;
constexpr qsizetype kMaxOggPage = kOggHeader + 255 + 255 * 255;
constexpr char kEndOfStream = 0x04;

}  // namespace

QString ChunkShortfall(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const QByteArray head = file.read(12);
    if (head.size() < 12)
        return {};
    const QByteArrayView form = QByteArrayView(head).sliced(8, 4);
    const bool aiff = head.startsWith("FORM") && (form == "AIFF" || form == "AIFC");
    const bool rf64 = (head.startsWith("RF64") || head.startsWith("BW64")) && form == "WAVE";
    const bool wav = rf64 || ((head.startsWith("RIFF") || head.startsWith("RIFX")) && form == "WAVE");
    if (!aiff && !wav)
        return {};
    const bool bigEndian = aiff || head.startsWith("RIFX");
    const QByteArrayView soundId = aiff ? "SSND" : "data";
    uint64_t ds64DataSize = 0;  // an RF64 file's real data size, kept in its ds64 chunk
    qint64 at = 12;
    for (int i = 0; i < kMaxChunks && at + 8 <= size; ++i) {
        if (!file.seek(at))
            return {};
        const QByteArray chunk = file.read(8 + 16);
        if (chunk.size() < 8)
            return {};
        const uint32_t length = Read32(chunk.constData() + 4, bigEndian);
        if (rf64 && chunk.startsWith("ds64") && chunk.size() >= 24)
            ds64DataSize = qFromLittleEndian<uint64_t>(chunk.constData() + 16);
        if (QByteArrayView(chunk).first(4) == soundId) {
            uint64_t declared = length;
            if (rf64 && length == 0xffffffffu)
                declared = ds64DataSize;
            // 0, or all bits set: a writer that could not go back to say how long it is.
            if (declared == 0 || (!rf64 && declared == 0xffffffffu))
                return {};
            const qint64 holds = size - (at + 8);
            if (declared <= uint64_t(holds))
                return {};
            return QStringLiteral("its %1 chunk declares %2 bytes, the file holds %3")
                .arg(aiff ? QStringLiteral("sound data") : QStringLiteral("data"))
                .arg(declared)
                .arg(holds);
        }
        at += 8 + qint64(length) + (length & 1);
    }
    return {};
}

QString OggShortfall(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != "OggS")
        return {};
    // Two of the largest pages: the last whole page lies within, however the file ends.
    const qint64 size = file.size();
    const qint64 from = std::max<qint64>(0, size - 2 * kMaxOggPage);
    if (!file.seek(from))
        return {};
    const QByteArray tail = file.read(size - from);
    const char* bytes = tail.constData();
    qsizetype lastEnd = -1;     // where the last whole page ends
    char lastFlags = 0;         // its header type
    qsizetype brokenAt = -1;    // a page header after it whose page the file does not hold
    for (qsizetype at = tail.indexOf("OggS"); at >= 0; at = tail.indexOf("OggS", at)) {
        if (at + kOggHeader > tail.size() || bytes[at + 4] != 0) {
            if (at + kOggHeader > tail.size())
                brokenAt = at;
            ++at;
            continue;
        }
        const int segments = uint8_t(bytes[at + 26]);
        qsizetype length = kOggHeader + segments;
        if (at + length > tail.size()) {
            brokenAt = at;
            ++at;
            continue;
        }
        for (int s = 0; s < segments; ++s)
            length += uint8_t(bytes[at + kOggHeader + s]);
        if (at + length > tail.size()) {
            brokenAt = at;
            ++at;
            continue;
        }
        QByteArray page(bytes + at, length);
        std::fill(page.begin() + 22, page.begin() + 26, '\0');
        if (OggCrc(page.constData(), page.size()) != qFromLittleEndian<uint32_t>(bytes + at + 22)) {
            ++at;
            continue;
        }
        lastEnd = at + length;
        lastFlags = bytes[at + 5];
        brokenAt = -1;
        at = lastEnd;
    }
    if (lastEnd < 0)
        return {};  // no page to judge by: the readers say what is wrong with it
    if (brokenAt >= lastEnd)
        return QStringLiteral("it ends in the middle of an Ogg page");
    if ((lastFlags & kEndOfStream) == 0)
        return QStringLiteral("it ends without its last Ogg page");
    return {};
}

}  // namespace platform
