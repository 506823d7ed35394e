#include "id3v2_bytes.h"

#include <zlib.h>

namespace test {
namespace {

QByteArray Be32(uint32_t v)
{
    const char b[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

}  // namespace

QByteArray Synchsafe(uint32_t v)
{
    const char b[] = {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
    return QByteArray(b, 4);
}

// A zlib stream that inflates to mebibytes MiB of zeros, in about a kilobyte a MiB: one fully
// flushed block of a MiB of zeros, repeated (its check value is not right, which nothing reaches).
QByteArray ZerosInflatingTo(int mebibytes)
{
    z_stream s{};
    deflateInit(&s, 9);
    QByteArray zeros(1024 * 1024, '\0');
    auto deflated = [&](int flush, bool withInput) {
        QByteArray out(64 * 1024, '\0');
        s.next_in = reinterpret_cast<Bytef*>(zeros.data());
        s.avail_in = withInput ? uInt(zeros.size()) : 0;
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = uInt(out.size());
        deflate(&s, flush);
        out.truncate(out.size() - qsizetype(s.avail_out));
        return out;
    };
    const QByteArray first = deflated(Z_FULL_FLUSH, true);  // with the stream's header
    const QByteArray block = deflated(Z_FULL_FLUSH, true);
    QByteArray stream = first + block.repeated(mebibytes - 1) + deflated(Z_FINISH, false);
    deflateEnd(&s);
    return stream;
}

QByteArray Compressed(const QByteArray& body)
{
    QByteArray out(qsizetype(compressBound(uLong(body.size()))), '\0');
    uLongf size = uLongf(out.size());
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(body.constData()),
             uLong(body.size()));
    out.truncate(qsizetype(size));
    return out;
}

QByteArray Frame(int major, const char* id, const QByteArray& body, char format)
{
    return QByteArray(id, 4) + (major == 4 ? Synchsafe(uint32_t(body.size())) : Be32(uint32_t(body.size())))
           + char(0) + format + body;
}

QByteArray Title(int major, const QString& title)
{
    return Frame(major, "TIT2", char(3) + title.toUtf8());
}

// A compressed frame: the inflated size first (synchsafe in 2.4, where it is the data length
// indicator), then the zlib stream.
QByteArray CompressedFrame(int major, const char* id, const QByteArray& zlib, uint32_t inflated)
{
    return major == 4 ? Frame(4, id, Synchsafe(inflated) + zlib, char(0x09))
                      : Frame(3, id, Be32(inflated) + zlib, char(0x80));
}

QByteArray Tag(int major, const QByteArray& frames, int padding)
{
    const char version[] = {char(major), 0, 0};
    return "ID3" + QByteArray(version, 3) + Synchsafe(uint32_t(frames.size() + padding)) + frames
           + QByteArray(padding, '\0');
}

QByteArray BombTag()
{
    return Tag(3, Title(3, "Still here") + CompressedFrame(3, "TXXX", ZerosInflatingTo(1024), 10));
}

}  // namespace test
