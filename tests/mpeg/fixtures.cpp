/*
 * Builds MP3 frames, tags and junk as plain byte arrays, which callers can join and hand to Write
 * to get a file on disk. The size arguments follow each tag format's own way of counting, so the
 * same number gives different totals. Frame relies on FrameHeader for its length, so it needs a
 * header that class accepts.
 */
#include "fixtures.h"

#include "core/mpeg/frame_header.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>

namespace fixture {
namespace {

void Le32(QByteArray& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i)));
}

// Seven bits per byte, highest first, keep each top bit clear: 300 gives 00 00 02 2C. Bits from
// 2^28 up are dropped.
QByteArray Synchsafe(uint32_t v)
{
    QByteArray out;
    for (int i = 3; i >= 0; --i)
        out.append(char((v >> (7 * i)) & 0x7F));
    return out;
}

}  // namespace

QByteArray Frame(uint32_t header, const QByteArray& payloadAt4)
{
    QByteArray out;
    out.append(char(0xFF));
    out.append(char(header >> 16));
    out.append(char(header >> 8));
    out.append(char(header));
    // The four header bytes must be in place first, as the length is computed from them: 0xFB9000
    // gives 417, leaving 413 for payload and zeros.
    const uint32_t length = FrameHeader(reinterpret_cast<const uint8_t*>(out.constData())).CalcFrameLength();
    out.append(payloadAt4);
    out.append(QByteArray(qsizetype(length) - out.size(), '\0'));
    return out;
}

QByteArray Frames(uint32_t header, int count)
{
    return Frame(header).repeated(count);
}

QByteArray Id3v2(uint32_t bodySize, bool footer, uint8_t major)
{
    QByteArray h("ID3");
    h.append(char(major));
    h.append('\0');
    h.append(char(footer ? 0x10 : 0));
    h.append(Synchsafe(bodySize));
    QByteArray out = h + QByteArray(qsizetype(bodySize), 'i');
    if (footer)
        out += "3DI" + h.mid(3);
    return out;
}

QByteArray Id3v1(uint8_t byte125, uint8_t byte126)
{
    QByteArray out("TAG");
    out.append(QByteArray(122, ' '));
    out.append(char(byte125));
    out.append(char(byte126));
    out.append(char(17));
    return out;
}

QByteArray Ape(uint32_t version, uint32_t itemBytes, bool withHeader)
{
    auto block = [&](bool isHeader) {
        QByteArray b("APETAGEX");
        Le32(b, version);
        // Counts the 32-byte footer but not the header: 100 item bytes give 132 either way.
        Le32(b, itemBytes + 32);
        Le32(b, 1);
        Le32(b, (withHeader ? 0x80000000u : 0) | (isHeader ? 0x20000000u : 0));
        b.append(QByteArray(8, '\0'));
        return b;
    };
    return (withHeader ? block(true) : QByteArray()) + QByteArray(qsizetype(itemBytes), 'a') + block(false);
}

QByteArray Lyrics3v2(uint32_t contentBytes)
{
    // contentBytes includes the 11-letter opening mark, so it must be at least 11.
    const QByteArray content = "LYRICSBEGIN" + QByteArray(qsizetype(contentBytes) - 11, 'l');
    return content + QByteArray::number(contentBytes).rightJustified(6, '0') + "LYRICS200";
}

QByteArray Lyrics3v1(uint32_t distance)
{
    return "LYRICSBEGIN" + QByteArray(qsizetype(distance) - 11, 'l') + "LYRICSEND";
}

QByteArray Junk(int bytes)
{
    QByteArray out(bytes, '\0');
    // The remainder is at most 254, so FF never occurs.
    for (int i = 0; i < bytes; ++i)
        out[i] = char((i * 37 + 11) % 255);
    return out;
}

QString Write(const QString& name, const QByteArray& bytes)
{
    const QString folder = test::TestHome() + "/mpeg";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

}  // namespace fixture
