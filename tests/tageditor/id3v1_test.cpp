/*
 * Checks how the 128-byte ID3v1 block at the end of a file is read and written, by comparing raw
 * bytes at fixed offsets. The two helpers build the input, a file with no tag and a hand-laid tag
 * block. The tests then pass a file through ReadID3V1, TextsOf and WriteID3V1 and look at its last
 * 128 bytes. Files live in the shared test home, so a test writes its content before it relies on
 * it.
 */
#include "core/tags/tag_writer.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QFile>
#include <QTest>

using namespace test;

namespace {

QString Mp3WithoutTag()
{
    // The path is the same on every call, so this write has to replace the tag an earlier test or
    // data row appended.
    const QString path = TestHome() + "/untagged.mp3";
    WriteBytes(path, QByteArray(4000, '\x55'));
    return path;
}

// The parts must add up to 128 bytes: 3 + 30 + 30 + 30 + 4 + 28 make 125, then the three single
// bytes at 125, 126 and 127. leftJustified pads but does not cut, so a title over 30 bytes would
// shift everything after it.
QByteArray Tag(const QByteArray& title, char genre, char byte125 = 0, char byte126 = 0)
{
    QByteArray tag = "TAG" + title.leftJustified(30, '\0') + QByteArray("Artist").leftJustified(30, '\0')
                     + QByteArray(30, '\0') + "1999" + QByteArray(28, 'c');
    tag.append(byte125);
    tag.append(byte126);
    tag.append(genre);
    return tag;
}

}  // namespace

class Id3v1Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileWithoutATagGrowsBy128Bytes()
    {
        const QString path = Mp3WithoutTag();
        Id3v1Fields fields;
        // A missing tag is not a failure: the read succeeds with empty texts and kNoGenre.
        QVERIFY(ReadID3V1(fields, path));
        QCOMPARE(TextsOf(fields).title, QString());
        QCOMPARE(uint8_t(fields.genre), kNoGenre);  // not 0, which is "Blues"
        Id3v1Fields written;
        QVERIFY(WriteID3V1(written, path, {"Title", "Artist", "Album", "2007", "Comment"}, 17));
        const QByteArray bytes = ReadBytes(path);
        QCOMPARE(bytes.size(), 4000 + 128);
        QCOMPARE(bytes.left(4000), QByteArray(4000, '\x55'));
        const QByteArray tag = bytes.right(128);
        QCOMPARE(tag.left(3), QByteArray("TAG"));
        // The explicit length keeps the trailing zero in the comparison, which shows that the
        // title is zero-padded. Later offsets follow from the widths: the year starts at 3 + 3 *
        // 30 = 93 and the comment at 97.
        QCOMPARE(tag.mid(3, 6), QByteArray("Title\0", 6));
        QCOMPARE(tag.mid(93, 4), QByteArray("2007"));  // four digits, no terminator
        QCOMPARE(tag.mid(97, 7), QByteArray("Comment"));
        QCOMPARE(int(uchar(tag[127])), 17);  // "Rock"
    }

    void taggedFileKeepsItsSize()
    {
        const QString path = TestHome() + "/tagged.mp3";
        const QByteArray audio(3000, '\x33');
        QVERIFY(WriteBytes(path, audio + Tag("Old", 7)));
        Id3v1Fields fields;
        QVERIFY(ReadID3V1(fields, path));
        QCOMPARE(TextsOf(fields).title, QStringLiteral("Old"));
        QCOMPARE(TextsOf(fields).year, QStringLiteral("1999"));
        QCOMPARE(GenreNames()[fields.genre], QStringLiteral("Hip-Top"));
        Id3v1Fields written;
        QVERIFY(WriteID3V1(written, path, {"New", "A", "", "", ""}, 125));
        const QByteArray bytes = ReadBytes(path);
        QCOMPARE(bytes.size(), 3000 + 128);
        // 3003 bytes cover the audio plus the marker, so the new tag must start exactly where the
        // old one did, at 3000.
        QCOMPARE(bytes.left(3003), audio + "TAG");
        QCOMPARE(bytes.mid(3003, 4), QByteArray("New\0", 4));
        QCOMPARE(int(uchar(bytes[3127])), 125);
    }

    // Opening a tag and pressing OK changes no byte, the code page's undefined ones included.
    void readWriteKeepsEveryByte()
    {
        const QString path = TestHome() + "/five-bytes.mp3";
        // 81, 8D, 8F, 90 and 9D have no character in Windows-1252, so decoding to text and
        // encoding back must still carry them through.
        const QByteArray tag = Tag("Ab\x81\x8D\x8F\x90\x9Dz", 12);
        QVERIFY(WriteBytes(path, QByteArray(500, '\x33') + tag));
        Id3v1Fields fields;
        QVERIFY(ReadID3V1(fields, path));
        Id3v1Fields written;
        QVERIFY(WriteID3V1(written, path, TextsOf(fields), uint8_t(fields.genre)));
        QCOMPARE(ReadBytes(path).right(128), tag);
    }

    void fieldWidths_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("30 characters fill the field") << QString(30, 'x') << QByteArray(30, 'x');
        QTest::newRow("29 characters and a zero")
            << QString(29, 'y') << QByteArray(29, 'y') + QByteArray(1, '\0');
        QTest::newRow("31 are cut") << QString(31, 'z') << QByteArray(30, 'z');
        // é becomes E9 and € becomes 80, while each of the two characters the code page lacks
        // becomes one question mark.
        QTest::newRow("outside Windows-1252")
            << QStringLiteral("Café 音楽 €") << QByteArray("Caf\xE9 ?? \x80").leftJustified(30, '\0');
    }
    void fieldWidths()
    {
        QFETCH(QString, title);
        QFETCH(QByteArray, stored);
        const QString path = Mp3WithoutTag();
        Id3v1Fields written;
        QVERIFY(WriteID3V1(written, path, {title, "", "", "", ""}, 0));
        QCOMPARE(ReadBytes(path).right(128).mid(3, 30), stored);
    }

    // ID3v1.1: texts without a track write a 30-byte comment over the track byte (the editor's
    // way); texts with one keep it behind a 28-byte comment.
    void trackByteGoesOrStays()
    {
        const QString path = TestHome() + "/track.mp3";
        // A zero at byte 125 followed by a nonzero byte 126 marks ID3v1.1, here with track 5.
        QVERIFY(WriteBytes(path, QByteArray(500, 'a') + Tag("T", 0, 0, 5)));
        Id3v1Fields fields;
        QVERIFY(ReadID3V1(fields, path));
        ID3V1Texts texts = TextsOf(fields);
        QCOMPARE(texts.comment, QString(28, 'c'));
        QCOMPARE(texts.track, 5);
        Id3v1Fields written;
        QVERIFY(WriteID3V1(written, path, texts, fields.genre));
        QCOMPARE(ReadBytes(path).right(128).mid(125, 3), QByteArray("\0\x05", 2) + char(fields.genre));
        // With track 5 still set, only 28 of these 30 characters may be stored; once the track is
        // 0, all 30 fit and cover bytes 125 and 126.
        texts.comment = QString(30, 'd');
        QVERIFY(WriteID3V1(written, path, texts, fields.genre));
        QCOMPARE(ReadBytes(path).right(128).mid(97, 30), QByteArray(28, 'd') + QByteArray("\0\x05", 2));
        texts.track = 0;
        QVERIFY(WriteID3V1(written, path, texts, fields.genre));
        QCOMPARE(ReadBytes(path).right(128).mid(97, 30), QByteArray(30, 'd'));
    }

    void failuresWriteNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("shorter than 128 bytes") << QByteArray(100, 'a') << false;
        QTest::newRow("read-only file") << QByteArray(500, 'a') << true;
    }
    void failuresWriteNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, readOnly);
        const QString path = TestHome() + "/failing.mp3";
        // A failed check or a skip returns before the permissions are restored below, so a
        // repeated run may find the file still read-only.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(WriteBytes(path, content));
        if (readOnly) {
            QFile::setPermissions(path, QFile::ReadOwner);
            // Permission bits do not stop root, so only a real attempt to open the file shows
            // whether this row can fail as intended.
            QFile probe(path);
            if (probe.open(QIODevice::ReadWrite))
                QSKIP("running as root: a read-only file is still writable");
        }
        QString error;
        Id3v1Fields written;
        const Result<void> done = WriteID3V1(written, path, {"x", "", "", "", ""}, 0);
        QVERIFY(!done);
        QVERIFY(!done.Reason().isEmpty());
        QCOMPARE(ReadBytes(path), content);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const Result<void> missing = ReadID3V1(written, TestHome() + "/missing.mp3");
        QVERIFY(!missing);
        QVERIFY(!missing.Reason().isEmpty());
    }

    void unopenableFileIsReported()
    {
        Id3v1Fields written;
        const Result<void> done = WriteID3V1(written, TestHome(), {"x", "", "", "", ""}, 0);  // a folder
        QVERIFY(!done);
        QVERIFY(!done.Reason().isEmpty());
    }

    // The genre byte in a file is an index into this table, so order and size matter: 126 names
    // make 125 the last valid index. Names are compared exactly, including the tab that ends entry
    // 67.
    void genreTable()
    {
        QCOMPARE(GenreNames().size(), 126);
        QCOMPARE(GenreNames()[7], QStringLiteral("Hip-Top"));
        QCOMPARE(GenreNames()[17], QStringLiteral("Rock"));
        QCOMPARE(GenreNames()[67], QStringLiteral("Psychadelic\t"));
        QCOMPARE(GenreNames()[125], QStringLiteral("Dance Hall"));
    }
};

// Registration happens during static initialisation, before main() selects what to run.
WENDRAKE_TEST(Id3v1Test)
#include "id3v1_test.moc"
