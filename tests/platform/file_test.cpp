/*
 * Checks CFile's reading, writing and seeking, the escaped form in which file names are shown, and
 * the search for directory entries that Qt cannot reach. The tests work on real files below
 * test::TestHome(). The last two share one notation: a byte that cannot be shown appears as \x and
 * two lowercase hex digits, so the listing test expects the same form that the escaping rows
 * define.
 */
#include "platform/file.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace platform;

class FileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingFileThrowsWithTheSystemsText()
    {
        const QString path = test::TestHome() + "/does-not-exist.wav";
        try {
            CFile file(path, CFile::modeRead);
            QFAIL("no exception");
        } catch (const CFileException& e) {
            QCOMPARE(e.FileName(), path);
            QVERIFY(!e.SystemText().isEmpty());
            QVERIFY(e.GetErrorMessage().endsWith(path));
        }
    }

    void writesReadsAndSeeks()
    {
        const QString path = test::TestHome() + "/f.bin";
        {
            // The block ends the writer's life before the same path is opened for reading; the
            // length is asked for while the file is still open.
            CFile out(path, CFile::modeCreate);
            out.Write("0123456789", 10);
            QCOMPARE(out.GetLength(), 10u);
        }
        CFile in(path, CFile::modeRead);
        in.Seek(6);
        char buffer[8] = {};
        // Seek(6) in a file of ten bytes leaves four. Asking for eight returns that count of four
        // and does not throw.
        QCOMPARE(in.Read(buffer, 8), 4u);
        QCOMPARE(QByteArray(buffer, 4), QByteArray("6789"));
        QVERIFY_THROWS_EXCEPTION(CFileException, in.Write("x", 1));
    }

    void namesAreShownWithTheirBadBytesEscaped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("song.wav") << "song.wav";
        QTest::newRow("utf-8 kept") << QByteArray("caf\xc3\xa9 \xf0\x9f\x8e\xb5.wav") << QStringLiteral("café 🎵.wav");
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9.wav") << "caf\\xe9.wav";
        QTest::newRow("lone continuation") << QByteArray("\x80x") << "\\x80x";
        // C0 AF would be a slash spelled in two bytes, a form UTF-8 forbids. The literal is split
        // because a following b would be taken as a further hex digit of \xaf.
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b") << "a\\xc0\\xafb";
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "\\xed\\xa0\\x80";
        QTest::newRow("cut at the end") << QByteArray("x\xe2\x82") << "x\\xe2\\x82";
        // A newline is valid UTF-8 and is escaped all the same, so a shown name stays on one line.
        QTest::newRow("newline") << QByteArray("a\nb") << "a\\x0ab";
    }
    void namesAreShownWithTheirBadBytesEscaped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(EscapedName(bytes), shown);
    }

    // Qt's listings leave out a name that is not UTF-8; the raw listing finds it, and nothing else.
    void unreachableEntriesAreFound()
    {
        const QString folder = test::TestHome() + "/unreachable";
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder + "/fine"));
        // The bad names are joined as raw bytes and passed to the system calls directly, since a
        // QString could not carry \xff through to the file system.
        const QByteArray raw = QFile::encodeName(folder);
        for (const QByteArray& name : {QByteArray("/bad\xff.wav"), QByteArray("/.hidden\xff.wav"),
                                       QByteArray("/good.wav")})
            QVERIFY(::close(::open((raw + name).constData(), O_CREAT | O_WRONLY, 0600)) == 0);
        QCOMPARE(::mkdir((raw + "/dir\xfe").constData(), 0700), 0);
        // Five entries exist, but Qt lists just fine and good.wav: three names are not UTF-8, and
        // the filter does not ask for hidden ones.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
        std::vector<UnreachableEntry> entries = UnreachableEntries(folder);
        // A directory is read in no fixed order; sorting puts bad before dir for the checks by
        // index.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.shownPath < b.shownPath; });
        // The hidden bad name is not reported, which leaves the file and the folder.
        QCOMPARE(entries.size(), size_t(2));
        QCOMPARE(entries[0].shownPath, folder + "/bad\\xff.wav");
        QVERIFY(!entries[0].folder);
        QCOMPARE(entries[1].shownPath, folder + "/dir\\xfe");
        QVERIFY(entries[1].folder);
    }
};

WENDRAKE_TEST(FileTest)
#include "file_test.moc"
