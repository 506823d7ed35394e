// wendrake-cli convert naming files by their tags below the output folder, and saying what it
// changed or could not do: notes and warnings on standard error.
#include "cli_process.h"

#include "support/audio.h"
#include "support/flac_writer.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

using namespace test;

namespace {

QString Root()
{
    return TestHome() + "/cli-names";
}

// A short FLAC file with Vorbis comments ("KEY=value").
bool WriteTaggedFlac(const QString& path, const QList<QByteArray>& comments, int channels = 2)
{
    FlacFormat format;
    format.rate = 22050;
    format.channels = channels;
    for (const QByteArray& comment : comments) {
        const qsizetype equals = comment.indexOf('=');
        format.comments.push_back({comment.left(equals), comment.mid(equals + 1)});
    }
    return WriteFlac(path, FlacTone(440, format, 4410, 0.3), format);
}

}  // namespace

class CliNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QDir(Root()).removeRecursively();
        QDir().mkpath(Root() + "/lib/Band/Album");
    }

    // The pattern alone decides the path below --output-dir: never the folder's tree, then the
    // pattern's folders.
    void aPatternOnAListedFolderDoesNotNest_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("folders from tags") << "{artist}/{album}/{track:02} - {title}"
                                           << QStringList{"Band/Album/01 - T1.mp3", "Band/Album/02 - T2.mp3"};
        QTest::newRow("album artist, else artist")
            << "{albumartist|artist}/{title}" << QStringList{"Band/T1.mp3", "Various/T2.mp3"};
        QTest::newRow("a text when no field has a value")
            << "{genre|No genre}/{title}" << QStringList{"No genre/T1.mp3", "Rock/T2.mp3"};
    }
    void aPatternOnAListedFolderDoesNotNest()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, files);
        QVERIFY(WriteTaggedFlac(Root() + "/lib/Band/Album/a.flac",
                                {"ARTIST=Band", "ALBUM=Album", "TITLE=T1", "TRACKNUMBER=1"}));
        QVERIFY(WriteTaggedFlac(Root() + "/lib/Band/Album/b.flac",
                                {"ARTIST=Band", "ALBUMARTIST=Various", "ALBUM=Album", "TITLE=T2",
                                 "TRACKNUMBER=2", "GENRE=Rock"}));
        const CliResult r = Cli({"convert", "--output-dir", Root() + "/out", "--name", pattern,
                                 "--no-replaygain", Root() + "/lib"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(FilesBelow(Root() + "/out"), files);
    }

    // A field without a value and without a fallback is said, naming the file and the field;
    // the file keeps its own name where the folder's tree puts it.
    void aMissingFieldIsWarned()
    {
        const QString source = Root() + "/lib/Band/Album/untitled.flac";
        QVERIFY(WriteTaggedFlac(source, {"ARTIST=Band"}));
        const CliResult r = Cli({"convert", "--quiet", "--output-dir", Root() + "/out", "--name",
                                 "{artist}/{title}", "--no-replaygain", Root() + "/lib"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(FilesBelow(Root() + "/out"), QStringList{"Band/Album/untitled.mp3"});
        QCOMPARE(
            r.err,
            "wendrake-cli: warning: " + source.toUtf8()
                + ": no tag for {title} of the naming pattern {artist}/{title}; it keeps its own name\n");
    }

    // What a conversion changes in the audio is noted on standard error, unless --quiet.
    void aDownmixIsNoted_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("quiet");
        QTest::newRow("convert") << "convert" << false;
        QTest::newRow("convert --quiet") << "convert" << true;
        QTest::newRow("encode") << "encode" << false;
        QTest::newRow("encode --quiet") << "encode" << true;
    }
    void aDownmixIsNoted()
    {
        QFETCH(QString, command);
        QFETCH(bool, quiet);
        const QString source = Root() + "/quad.flac";
        QVERIFY(WriteTaggedFlac(source, {}, 4));
        QStringList args{command};
        if (quiet)
            args << "--quiet";
        if (command == "convert")
            args << "--output-dir" << Root() + "/out" << source;
        else
            args << source << Root() + "/quad.mp3";
        const CliResult r = Cli(args);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, quiet ? QByteArray()
                              : "wendrake-cli: note: " + source.toUtf8()
                                    + ": mixed down to stereo from 4 channels\n");
    }
};

WENDRAKE_TEST(CliNamesTest)
#include "cli_names_test.moc"
