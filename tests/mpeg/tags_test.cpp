/*
 * Checks how tags at both ends of a file are recognised and the audio range narrowed to what lies
 * between them. Narrow writes the bytes to a file, runs the tag list over it, and flattens the
 * result into plain values that a table row can state. The list starts with the whole file as its
 * range and moves begin and end inwards past each tag it accepts. Corrupt tags are reported in a
 * list of errors and leave the range alone.
 */
#include "fixtures.h"
#include "core/mpeg/audio_file_reader.h"
#include "core/mpeg/tag_list.h"
#include "support/recorders.h"
#include "support/test_main.h"

#include <QTest>

using namespace fixture;

namespace {

struct Narrowed {
    uint32_t begin = 0;
    uint32_t end = 0;
    QStringList tags;  // "name version offset size", in list order
    QStringList errors;
};

Narrowed Narrow(const QString& name, const QByteArray& bytes)
{
    Narrowed n;
    // The end is still zero here, so the reader sets it to the file size. The list takes both
    // bounds by reference and moves them, which is why the reader has to be built first.
    AudioFileReader reader(Write(name, bytes), n.end);
    MpegTagList list(reader, n.begin, n.end);
    n.errors = list.Errors();
    // GetAt gives null past the last tag, which ends the loop.
    for (size_t i = 0; list.GetAt(i); ++i) {
        const MpegTag* t = list.GetAt(i);
        n.tags << QStringLiteral("%1 %2 %3 %4")
                      .arg(t->GetName())
                      .arg(double(t->GetVersion()), 0, 'g', 3)
                      .arg(t->GetOffset())
                      .arg(t->GetSize());
    }
    return n;
}

}  // namespace

class TagsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void narrowing_data()
    {
        // The column endFromFileEnd counts the bytes cut from the end. Tags are expected in the
        // order they are found, not by offset: from the end of the file inwards, then the one at
        // the start.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<uint>("begin");
        QTest::addColumn<uint>("endFromFileEnd");
        QTest::addColumn<QStringList>("tags");
        const QByteArray audio = Frames(kMpeg1L3_128_Stereo, 3);  // 1251 bytes
        QTest::newRow("no tags") << audio << 0u << 0u << QStringList{};
        QTest::newRow("ID3v2 at start, ID3v1 at end") << Id3v2(2048) + audio + Id3v1() << 2058u << 128u
                                                      << QStringList{"ID3 1 3309 128", "ID3 2.3 0 2058"};
        QTest::newRow("ID3v1.1 track byte")
            << audio + Id3v1(0, 5) << 0u << 128u << QStringList{"ID3 1.1 1251 128"};
        // A footer adds ten bytes to the ten of the header: 10 + 100 + 10 = 120.
        QTest::newRow("ID3v2.4 with footer at start")
            << Id3v2(100, true, 4) + audio << 120u << 0u << QStringList{"ID3 2.4 0 120"};
        QTest::newRow("ID3v2.4 with footer at end")
            << audio + Id3v2(100, true, 4) << 0u << 120u << QStringList{"ID3 2.4 1251 120"};
        // An APE header and footer take 32 bytes each, so 68 bytes of items make 132; with the
        // footer alone, as in the next row, they make 100.
        QTest::newRow("APE v2 with header before ID3v1")
            << audio + Ape(2000, 68, true) + Id3v1() << 0u << 128u + 132u
            << QStringList{"ID3 1 1383 128", "APE 2 1251 132"};
        QTest::newRow("APE v1 footer only")
            << audio + Ape(1000, 68, false) << 0u << 100u << QStringList{"APE 1 1251 100"};
        QTest::newRow("APE v2 at start")
            << Ape(2000, 20, true) + audio << 84u << 0u << QStringList{"APE 2 0 84"};
        // Each tag shows only once the one behind it is cut off: ID3v1 at 1438, APE at 1306, then
        // Lyrics3 at 1251, whose 40 bytes are followed by a 6-digit size and a 9-byte end mark.
        QTest::newRow("Lyrics3 v2 before APE, both before ID3v1")
            << audio + Lyrics3v2(40) + Ape(2000, 68, true) + Id3v1() << 0u << 128u + 132u + 55u
            << QStringList{"ID3 1 1438 128", "APE 2 1306 132", "Lyrics3 2 1251 55"};
        QTest::newRow("Lyrics3 v1") << audio + Lyrics3v1(300) << 0u << 309u
                                    << QStringList{"Lyrics3 1 1251 309"};
        // Only the 10-byte header is there, claiming 100,000 bytes. The tag is not accepted, and
        // the range stays the whole file.
        QTest::newRow("ID3v2 claiming more than the file")
            << Id3v2(100000).left(10) + audio << 0u << 0u << QStringList{};
    }
    void narrowing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(uint, begin);
        QFETCH(uint, endFromFileEnd);
        QFETCH(QStringList, tags);
        test::ScopedRecorder<test::MessageRecorder> boxes;
        const Narrowed n = Narrow("narrow.mp3", bytes);
        QCOMPARE(n.tags, tags);
        QCOMPARE(n.begin, begin);
        QCOMPARE(n.end, uint32_t(bytes.size()) - endFromFileEnd);
        QCOMPARE(n.errors, QStringList{});
        QCOMPARE(boxes->Messages().size(), 0);
    }

    void corruptLyrics3IsReturnedAndPassedOver()
    {
        test::ScopedRecorder<test::MessageRecorder> boxes;
        // The end mark has no start mark before it, so no tag is listed and the end stays at the
        // file size.
        const QByteArray bytes = Frames(kMpeg1L3_128_Stereo, 3) + QByteArray(6000, 'x') + "LYRICSEND";
        const Narrowed n = Narrow("corrupt.mp3", bytes);
        QCOMPARE(n.tags, QStringList{});
        QCOMPARE(n.end, uint32_t(bytes.size()));
        // Step 5 probes the same place again, since no APE tag moved the end: one report still.
        const QString path = test::TestHome() + "/mpeg/corrupt.mp3";
        QCOMPARE(n.errors, QStringList{"'" + path + "'\nCorrupt Lyrics3 Tag"});
        QCOMPARE(boxes->Messages().size(), 0);  // the analysis tells no one
    }

    void shortFilesHaveNoTags_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("TAG only") << QByteArray("TAG");
        // One byte short of an ID3v1 tag. Looking 128 bytes back from the end would fall before
        // the start of the file, where an unsigned offset wraps round.
        QTest::newRow("127 bytes starting TAG") << QByteArray("TAG") + QByteArray(124, ' ');
    }
    void shortFilesHaveNoTags()
    {
        QFETCH(QByteArray, bytes);
        const Narrowed n = Narrow("short.mp3", bytes);
        QCOMPARE(n.tags, QStringList{});
        QCOMPARE(n.end, uint32_t(bytes.size()));
    }
};

WENDRAKE_TEST(TagsTest)
#include "tags_test.moc"
