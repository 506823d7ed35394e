/*
 * Checks the log by comparing the file's raw bytes before and after each write. InitLog comes
 * first in every test, as it opens the file the write functions append to. The tests share one log
 * file, so they look at what was added and not at the whole.
 */
#include "core/io/log.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QByteArray LogBytes()
{
    // A missing file reads as empty too, so tests that care ask QFile::exists as well.
    QFile f(LogPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class LogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initCreatesFoldersAndAnEmptyFile()
    {
        QDir(test::TestHome() + "/data/Quorbel").removeRecursively();
        InitLog();
        QCOMPARE(LogPath(), test::TestHome() + "/data/Quorbel/Wendrake/log.txt");
        QVERIFY(QFile::exists(LogPath()));
        QCOMPARE(LogBytes(), QByteArray());
    }

    void linesAreAppendedWithCrLf()
    {
        InitLog();
        const QByteArray before = LogBytes();
        WriteLogInt("default index: %d", 2);
        WriteLogStrings("Failed to create path %s %s", "/out/x", "");
        WriteLogStrings("File is added: %s, %s", "/a/Song.mp3", "Song.mp3");
        WriteLog(QStringLiteral("Ünïcode 音"));
        // The literal is split after \xAF because the "c" that follows would be read as another
        // hex digit.
        QCOMPARE(LogBytes(), before + "default index: 2\r\n"
                                      "Failed to create path /out/x \r\n"
                                      "File is added: /a/Song.mp3, Song.mp3\r\n"
                                      "\xC3\x9Cn\xC3\xAF" "code \xE9\x9F\xB3\r\n");
    }

    void initAgainKeepsEarlierLines()
    {
        InitLog();
        WriteLog("first run");
        const QByteArray before = LogBytes();
        InitLog();
        WriteLog("second run");
        QCOMPARE(LogBytes(), before + "second run\r\n");
    }

    void longLineIsCutToTheLineBuffer()
    {
        InitLog();
        const qsizetype before = LogBytes().size();
        WriteLog(QString(600, QChar(0x00E9)));  // 1200 bytes of UTF-8
        const QByteArray added = LogBytes().mid(before);
        // A cut inside a two-byte character would leave a lone \xC3 before the line end.
        QCOMPARE(added.size(), 1022 + 2);  // 511 whole characters, then CR LF
        QVERIFY(added.endsWith("\xC3\xA9\r\n"));
    }

    void deletedLogIsNotRecreatedAndWritingCarriesOn()
    {
        InitLog();
        QVERIFY(QFile::remove(LogPath()));
        WriteLog("nobody will read this");
        QVERIFY(!QFile::exists(LogPath()));
    }

    void unwritableLogFolderIsNoFailure()
    {
        {
            test::ScopedUnusableFolder data("XDG_DATA_HOME");
            InitLog();
            WriteLog("goes nowhere");
        }
        // The previous test deleted the log and Qt Test runs slots in order, so a file here would
        // have been made by the calls above.
        QVERIFY(!QFile::exists(LogPath()));
        InitLog();
    }
};

WENDRAKE_TEST(LogTest)
#include "log_test.moc"
