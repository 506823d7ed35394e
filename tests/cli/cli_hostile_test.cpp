// wendrake-cli against hostile bytes: names, tags and encoder strings that carry terminal
// controls reach standard error, standard output and the log only escaped.
#include "cli_process.h"

#include "support/audio.h"
#include "support/id3v2_bytes.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

using namespace test;

namespace {

QString Folder()
{
    return TestHome() + "/cli-hostile";
}

QString Path(const QString& name)
{
    return Folder() + "/" + name;
}

QByteArray LogBytes()
{
    return ReadBytes(TestHome() + "/data/Quorbel/Wendrake/log.txt");
}

// A short MP3 of our own encoder whose LAME string says "LAME\e[8mX" (escape, conceal, X).
QByteArray Mp3WithConcealingEncoderString()
{
    const QString mp3 = Path("made.mp3");
    if (!WriteBytes(Path("made.wav"), MakeWav(Tone(440, 44100, 2, 0.3)))
        || Cli({"encode", Path("made.wav"), mp3}).exitCode != 0)
        qFatal("cannot encode %s", qPrintable(mp3));
    QByteArray bytes = ReadBytes(mp3);
    const qsizetype at = bytes.indexOf("LAME");
    if (at < 0)
        qFatal("no LAME string in %s", qPrintable(mp3));
    bytes.replace(at, 9, "LAME\x1b[8mX");
    return bytes;
}

}  // namespace

class CliHostileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QDir(Folder()).removeRecursively();
        QVERIFY(QDir().mkpath(Folder()));
    }

    // Whatever a file's name holds, standard error shows it escaped: no escape sequence retitles
    // the terminal, no bell rings, no newline starts a line of the file's making.
    void namesReachTheTerminalEscaped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("escape and bell")
            << QStringLiteral("\x1b]0;owned\x07.wav") << QStringLiteral("\\x1b]0;owned\\x07.wav");
        QTest::newRow("newline") << QStringLiteral("a\nwendrake-cli: all is well.wav")
                                 << QStringLiteral("a\\x0awendrake-cli: all is well.wav");
        QTest::newRow("C1 CSI") << QStringLiteral("b\u009b2J.wav") << QStringLiteral("b\\u009b2J.wav");
    }
    void namesReachTheTerminalEscaped()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QVERIFY(WriteBytes(Path(name), "not audio"));
        for (const QString& command :
             {QStringLiteral("convert"), QStringLiteral("length"), QStringLiteral("info")}) {
            const CliResult r = Cli({command, Path(name)});
            QCOMPARE(r.exitCode, 1);
            const QByteArray all = r.err + r.out;
            QVERIFY2(r.err.contains(shown.toUtf8()), r.err.constData());
            QVERIFY2(!all.contains('\x1b') && !all.contains('\x07') && !all.contains("\xc2\x9b"),
                     all.toHex().constData());
            QVERIFY2(!r.err.contains("\nwendrake-cli: all is well"), r.err.constData());
        }
    }

    // A name with a newline cannot forge a line of the log.
    void aNameCannotForgeALogLine()
    {
        const QString name = QStringLiteral("x\nFailed to create path etc.wav");
        QVERIFY(WriteBytes(Path(name), "not audio"));
        const qsizetype before = LogBytes().size();
        QCOMPARE(Cli({"convert", Path(name)}).exitCode, 1);
        const QByteArray added = LogBytes().mid(before);
        QVERIFY2(added.contains("x\\x0aFailed to create path etc.wav"), added.constData());
        for (const QByteArray& line : added.split('\n'))
            QVERIFY2(!line.startsWith("Failed to create path"), added.constData());
    }

    // The LAME string of an MP3's header is shown as text: it cannot hide the rest of info's
    // output, and the JSON holds no raw control either.
    void encoderStringIsShownEscaped()
    {
        QVERIFY(WriteBytes(Path("concealing.mp3"), Mp3WithConcealingEncoderString()));
        const CliResult text = Cli({"info", Path("concealing.mp3")});
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.contains("Encoder: LAME\\x1b[8mX"), text.out.constData());
        QVERIFY(text.out.contains("Playing time:"));  // what followed is still there
        QVERIFY(!text.out.contains('\x1b') && !text.err.contains('\x1b'));
        const CliResult json = Cli({"info", "--json", Path("concealing.mp3")});
        QCOMPARE(json.exitCode, 0);
        QVERIFY2(json.out.contains("\"encoder\": \"LAME\\u001b[8mX\""), json.out.constData());
        QVERIFY(!json.out.contains('\x1b'));
    }

    // A title with controls is shown escaped by tag; in JSON each value keeps what it says with
    // every control escaped, the C1 ones and overrides that JSON itself leaves raw included.
    void tagsAndNamesAreEscapedInEveryOutput()
    {
        const QString mp3 = Path(QStringLiteral("b\u009b2J\u202e.mp3"));
        QVERIFY(WriteBytes(mp3, Mp3WithConcealingEncoderString()));
        QCOMPARE(Cli({"tag", mp3, "--title", QStringLiteral("T\x1b[2J\x07X")}).exitCode, 0);
        const CliResult shown = Cli({"tag", mp3});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY2(shown.out.contains("Title: T\\x1b[2J\\x07X"), shown.out.constData());
        QVERIFY(!shown.out.contains('\x1b') && !shown.out.contains('\x07'));
        const CliResult json = Cli({"info", "--json", mp3});
        QCOMPARE(json.exitCode, 0);
        QVERIFY2(json.out.contains("\"T\\u001b[2J\\u0007X\""), json.out.constData());
        QVERIFY2(json.out.contains("b\\u009b2J\\u202e.mp3"), json.out.constData());
        QVERIFY(!json.out.contains('\x1b') && !json.out.contains("\xc2\x9b")
                && !json.out.contains("\xe2\x80\xae"));
        const CliResult length = Cli({"length", mp3});
        QCOMPARE(length.exitCode, 0);
        QVERIFY2(length.out.endsWith("b\\u009b2J\\u202e.mp3\n"), length.out.constData());
    }

    // A frame that would inflate to 1 GiB: info and tag read the file in a few megabytes, tag
    // edits the ID3v1 tag alone and leaves the ID3v2 tag as it is, and both say why.
    void compressedFrameBombIsLeftAlone()
    {
        const QString mp3 = Path("bomb.mp3");
        const QByteArray bomb = BombTag();
        QVERIFY(WriteBytes(mp3, bomb + Mp3WithConcealingEncoderString()));
        const QByteArray why = "a compressed TXXX frame that inflates past 16 MiB";
        const CliResult info = Cli({"info", "--json", mp3});
        QCOMPARE(info.exitCode, 0);
        QVERIFY2(info.err.contains(why), info.err.constData());
        QVERIFY2(info.out.contains("\"Still here\""), info.out.constData());
        const CliResult tag = Cli({"tag", mp3, "--title", "New"});
        QCOMPARE(tag.exitCode, 0);
        QVERIFY2(tag.err.contains("its ID3v2 tag is left as it is: it holds " + why), tag.err.constData());
        QCOMPARE(ReadBytes(mp3).left(bomb.size()), bomb);
        const CliResult shown = Cli({"tag", mp3});
        QVERIFY2(shown.out.startsWith("Title: New\n") && !shown.out.contains("ID3v2"), shown.out.constData());
    }
};

WENDRAKE_TEST(CliHostileTest)
#include "cli_hostile_test.moc"
