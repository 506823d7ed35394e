/*
 * Checks a reader that serves bytes and integers from a file through a buffer. The tests write a
 * small file of known bytes, request pieces at chosen offsets, and tell from BufferStart and
 * BufferCapacity whether the buffer was filled again and from where. Offsets go in by reference,
 * and a flag decides whether a call moves them on. The last two tests turn to the exception for a
 * file that cannot be opened and to its text.
 */
#include "fixtures.h"
#include "core/mpeg/audio_file_reader.h"
#include "core/mpeg/mpa_exception.h"
#include "support/recorders.h"
#include "support/test_main.h"

#include <QTest>

namespace {

QByteArray Counting(int size)
{
    // The pattern repeats every 251 bytes, which does not divide 1,024: a byte and the one a chunk
    // later differ by 20 modulo 251, so data from the wrong chunk cannot pass for the right one.
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char(i % 251);
    return out;
}

}  // namespace

class ReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizeIsTakenOnlyWhenZero()
    {
        const QString path = fixture::Write("sized.bin", Counting(5000));
        uint32_t size = 0;
        AudioFileReader reader(path, size);
        QCOMPARE(size, 5000u);
        // A size that is not zero stays as given, even though the file holds 5,000 bytes.
        uint32_t given = 1234;
        AudioFileReader other(path, given);
        QCOMPARE(given, 1234u);
    }

    void peekRefillsOnlyWhenNeeded()
    {
        const QByteArray data = Counting(10000);
        const QString path = fixture::Write("peek.bin", data);
        uint32_t size = 0;
        AudioFileReader reader(path, size);
        uint32_t offset = 100;
        QCOMPARE(reader.PeekBytes(4, offset)[0], uint8_t(100));
        QCOMPARE(reader.BufferStart(), 0u);  // inside the first chunk

        // Four bytes from 1023 run to 1026, past the first chunk (0 to 1023), so the buffer is
        // filled again from 1023. The third argument moves the offset on by the four bytes.
        offset = 1023;  // its first byte is the last buffered byte
        const uint8_t* p = reader.PeekBytes(4, offset, true);
        QCOMPARE(reader.BufferStart(), 1023u);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(p), 4), data.mid(1023, 4));
        QCOMPARE(offset, 1027u);

        // A request larger than a chunk makes the buffer grow to exactly its size.
        offset = 3000;
        reader.PeekBytes(2000, offset);
        QCOMPARE(reader.BufferCapacity(), size_t(2000));
        offset = 8000;
        p = reader.PeekBytes(10, offset);
        QCOMPARE(reader.BufferCapacity(), size_t(2000));  // kept, filled with a 1,024-byte chunk
        QCOMPARE(reader.BufferStart(), 8000u);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(p), 10), data.mid(8000, 10));
        // The buffer holds 8000 to 9023 and the request runs to 9029. The capacity of 2,000 would
        // cover it, so this fails if the reader goes by capacity instead of by the bytes really
        // read.
        offset = 9020;  // beyond the 1,024 bytes just read
        reader.PeekBytes(10, offset);
        QCOMPARE(reader.BufferStart(), 9020u);
    }

    void alignEndPlacesTheChunkBeforeTheRequest()
    {
        const QByteArray data = Counting(10000);
        uint32_t size = 0;
        AudioFileReader reader(fixture::Write("align.bin", data), size);
        // The request ends at 9991 + 9 = 10000, and with the fourth argument set the chunk ends
        // there too, so it starts at 8976. Reading backwards from there needs no refill.
        uint32_t offset = 9991;
        const uint8_t* p = reader.PeekBytes(9, offset, false, true);
        QCOMPARE(reader.BufferStart(), 10000u - 1024u);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(p), 9), data.right(9));
        offset = reader.BufferStart();
        reader.PeekBytes(4, offset);  // still inside: no refill
        QCOMPARE(reader.BufferStart(), 10000u - 1024u);
        offset = 5;
        reader.PeekBytes(4, offset, false, true);
        QCOMPARE(reader.BufferStart(), 0u);  // a chunk cannot start before the file
    }

    void bytesBeyondTheEndReadAsZero()
    {
        uint32_t size = 0;
        AudioFileReader reader(fixture::Write("short.bin", QByteArray("\x01\x02\x03", 3)), size);
        // Only two bytes are left from offset 1; the other two count as zeros at the low end of
        // the big-endian number.
        uint32_t offset = 1;
        QCOMPARE(reader.ReadBigEndian(4, offset), 0x02030000u);
        offset = 50000;
        QCOMPARE(reader.ReadLittleEndian(4, offset), 0u);
    }

    void numbersInBothByteOrders()
    {
        uint32_t size = 0;
        AudioFileReader reader(fixture::Write("order.bin", QByteArray("\x12\x34\x56\x78\x9A", 5)), size);
        uint32_t offset = 0;
        QCOMPARE(reader.ReadBigEndian(4, offset), 0x12345678u);
        QCOMPARE(offset, 4u);
        // With false as third argument the offset stays at 1, so the next read starts from the
        // same byte.
        offset = 1;
        QCOMPARE(reader.ReadLittleEndian(2, offset, false), 0x5634u);
        QCOMPARE(offset, 1u);
        QCOMPARE(reader.ReadBigEndian(3, offset), 0x345678u);
    }

    void unopenableFileReportsTheSystemsText()
    {
        const QString path = test::TestHome() + "/mpeg/none.mp3";
        try {
            uint32_t size = 0;
            AudioFileReader reader(path, size);
            // Reached only if the constructor did not throw.
            QFAIL("no exception");
        } catch (const MpaException& e) {
            QCOMPARE(e.GetErrorID(), MpaException::ErrOpenFile);
            const QStringList lines = e.GetErrorText().split('\n');
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines[0], "CreateFile: '" + path + "'");
            QCOMPARE(lines[1], QStringLiteral("Can't open the file."));
            QVERIFY(lines[2].contains("No such file", Qt::CaseInsensitive));
        }
    }

    void reportWithoutNames()
    {
        QCOMPARE(MpaException(MpaException::CorruptLyricsTag).GetErrorText(),
                 QStringLiteral("Corrupt Lyrics3 Tag"));
        MpaException e(MpaException::CorruptLyricsTag);
        e.SetFileName("/a/b.mp3");
        QCOMPARE(e.GetErrorText(), QStringLiteral("'/a/b.mp3'\nCorrupt Lyrics3 Tag"));
        // A number that has no message gives an empty text.
        QCOMPARE(MpaException::Message(12), QString());
    }
};

WENDRAKE_TEST(ReaderTest)
#include "reader_test.moc"
