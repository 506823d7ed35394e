// wendrake-cli convert end to end: folders with their tree kept, paths from standard input,
// existing targets skipped or replaced, deleted originals, exit statuses.
#include "cli_process.h"

#include "core/settings/settings.h"
#include "support/audio.h"
#include "support/folder_chain.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace test;

namespace {

// The folder that init wipes and refills; a case keeps what it makes below it, so that nothing
// outlasts the next init.
QString Root()
{
    return TestHome() + "/cli-convert";
}


}  // namespace

class CliConvertTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Byte for byte, names Qt cannot spell (not UTF-8) included: each case starts clean.
        std::filesystem::remove_all(QFile::encodeName(Root()).toStdString());
        QDir().mkpath(Root() + "/in/a/b");
        QDir().mkpath(Root() + "/in/c");
        const QByteArray wav = MakeWav(Tone(440, 22050, 1, 0.4));
        for (const char* name : {"in/top.wav", "in/a/one.WAV", "in/a/b/two.wav", "in/c/three.wav"})
            QVERIFY(WriteBytes(Root() + "/" + name, wav));
        QVERIFY(EncodeToMp3(Tone(440, 44100, 2, 0.4), Root() + "/in/c/tune.mp3", PlainEncoderSettings()));
        QFile::remove(Root() + "/in/c/tune.mp3.source.wav");
        QVERIFY(WriteBytes(Root() + "/in/c/notes.txt", "text"));
        QVERIFY(WriteBytes(Root() + "/in/c/.hidden.wav", wav));
    }

    void folderKeepsItsTreeBelowTheOutputFolder()
    {
        const CliResult r = Cli({"convert", "--jobs", "2", "--output-dir", Root() + "/out", Root() + "/in"});
        QCOMPARE(r.exitCode, 0);
        // Without --to both directions run in one batch: four WAV files are encoded and one MP3 is
        // decoded, 4 + 1 = 5.
        QCOMPARE(r.out, QByteArray("5 converted, 0 failed, 0 skipped\n"));
        QCOMPARE(r.err, QByteArray());  // no terminal: no progress line
        // Paths are relative to the folder given, so in/a/b/two.wav becomes out/a/b/two.mp3. The
        // capital extension of one.WAV is recognised and replaced as well.
        QCOMPARE(FilesBelow(Root() + "/out"),
                 (QStringList{"a/b/two.mp3", "a/one.mp3", "c/three.mp3", "c/tune.wav", "top.mp3"}));
        // An MP3 holds whole frames and padding, so the length is compared loosely: 0.4 s is 8820
        // frames at 22050 Hz, and lengths between about 6615 and 11025 pass.
        QVERIFY(std::abs(double(DecodeMp3(Root() + "/out/a/b/two.mp3").Frames()) / 22050 - 0.4) < 0.1);
        QCOMPARE(ReadWav(Root() + "/out/c/tune.wav").rate, 44100);
    }

    // The format asked for also selects the sources: for mp3 the MP3 in the folder is left alone,
    // for wav the four WAV files are.
    void directionChoosesTheFiles_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("made");
        QTest::newRow("mp3") << "mp3" << QStringList{"a/b/two.mp3", "a/one.mp3", "c/three.mp3", "top.mp3"};
        QTest::newRow("wav") << "wav" << QStringList{"c/tune.wav"};
    }
    void directionChoosesTheFiles()
    {
        QFETCH(QString, to);
        QFETCH(QStringList, made);
        const CliResult r = Cli({"convert", "--to", to, "--output-dir", Root() + "/out", Root() + "/in"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(FilesBelow(Root() + "/out"), made);
    }

    void pathsFromStandardInputSeparatedByNul()
    {
        // Each path is ended by a NUL, the last one too, as find -print0 writes them.
        const QByteArray list = QFile::encodeName(Root() + "/in/top.wav") + '\0'
                                + QFile::encodeName(Root() + "/in/a/b/two.wav") + '\0';
        // The list goes to the tool's standard input, which the "-" after --files-from names; -0
        // makes NUL the separator instead of the line end.
        const CliResult r =
            Cli({"convert", "--files-from", "-", "-0", "--output-dir", Root() + "/flat"}, list);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("2 converted, 0 failed, 0 skipped\n"));
        QCOMPARE(FilesBelow(Root() + "/flat"),
                 (QStringList{"top.mp3", "two.mp3"}));  // named files go to DIR itself
    }

    // One file is one entry of the batch, however often it is named.
    void aFileNamedTwiceIsConvertedOnce_data()
    {
        QTest::addColumn<QString>("again");
        QTest::newRow("same path") << Root() + "/in/top.wav";
        // This path equals the first only once its ".." is resolved, so comparing the arguments as
        // text would convert the file twice.
        QTest::newRow("other spelling") << Root() + "/in/a/../top.wav";
    }
    void aFileNamedTwiceIsConvertedOnce()
    {
        QFETCH(QString, again);
        const CliResult r = Cli({"convert", "--output-dir", Root() + "/out", Root() + "/in/top.wav", again});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("1 converted, 0 failed, 0 skipped\n"));
        QCOMPARE(FilesBelow(Root() + "/out"), QStringList{"top.mp3"});
    }

    // Names that differ only in case are two files on this disk: both are converted, and with
    // deleting asked for, both are removed only once each has its own output.
    void namesThatDifferOnlyInCaseAreTwoSources_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("removed");
        QTest::newRow("kept") << QStringList{} << false;
        QTest::newRow("deleted for good") << QStringList{"--delete-originals=permanent"} << true;
    }
    void namesThatDifferOnlyInCaseAreTwoSources()
    {
        QFETCH(QStringList, flags);
        QFETCH(bool, removed);
        const QString upper = Root() + "/lib/ABBA/Gold/01.wav";
        const QString mixed = Root() + "/lib/Abba/Gold/01.wav";
        QVERIFY(QDir().mkpath(QFileInfo(upper).path()) && QDir().mkpath(QFileInfo(mixed).path()));
        QVERIFY(WriteBytes(upper, MakeWav(Tone(440, 22050, 1, 0.5))));
        QVERIFY(WriteBytes(mixed, MakeWav(Tone(660, 22050, 1, 0.5))));
        const CliResult r = Cli(QStringList{"convert"} + flags
                                + QStringList{"--output-dir", Root() + "/out", Root() + "/lib", upper, mixed});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("2 converted, 0 failed, 0 skipped\n"));
        // One output a source, told apart by case-folded names (one file on a FAT stick).
        const QStringList made = FilesBelow(Root() + "/out");
        QCOMPARE(made.size(), 2);
        QList<int> tones;
        for (const QString& mp3 : made)
            tones << int(std::lround(DominantFrequency(DecodeMp3(Root() + "/out/" + mp3)) / 10) * 10);
        std::sort(tones.begin(), tones.end());
        QCOMPARE(tones, (QList<int>{440, 660}));
        QCOMPARE(QFile::exists(upper), !removed);
        QCOMPARE(QFile::exists(mixed), !removed);
    }

    void existingTargetsAreSkippedUnlessOverwrite()
    {
        QDir().mkpath(Root() + "/out");
        // Three bytes that no encoder would write, so that a replaced target can be told from an
        // untouched one.
        QVERIFY(WriteBytes(Root() + "/out/top.mp3", "old"));
        CliResult r = Cli(
            {"convert", "--output-dir", Root() + "/out", Root() + "/in/top.wav", Root() + "/in/c/three.wav"});
        // A skipped file is no failure, so the status stays 0.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("1 converted, 0 failed, 1 skipped\n"));
        // The message names the target that is in the way, not the source.
        QVERIFY2(r.err.contains("skipped " + QFile::encodeName(Root() + "/out/top.mp3")), r.err.constData());
        QCOMPARE(ReadBytes(Root() + "/out/top.mp3"), QByteArray("old"));

        r = Cli({"convert", "--overwrite", "--output-dir", Root() + "/out", Root() + "/in/top.wav"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("1 converted, 0 failed, 0 skipped\n"));
        // The three old bytes cannot pass this, while an encoded tone of 0.4 s is well above it.
        QVERIFY(ReadBytes(Root() + "/out/top.mp3").size() > 1000);
    }

    // Both directions in one folder, replacing allowed: song.mp3 → song.wav must not replace the
    // song.wav that is itself converted, nor the other way round.
    void aTargetNeverReplacesASourceOfTheBatch()
    {
        const QString wav = Root() + "/in/c/three.wav";
        const QString mp3 = Root() + "/in/c/three.mp3";
        QVERIFY(QFile::copy(Root() + "/in/c/tune.mp3", mp3));
        const QByteArray wavBytes = ReadBytes(wav);
        const QByteArray mp3Bytes = ReadBytes(mp3);
        // The output folder is the sources' own, so the target of three.wav is three.mp3 and the
        // other way round. Each wanted name belongs to a source, and both results move on to
        // "three (2)" in spite of --overwrite.
        const CliResult r = Cli({"convert", "--overwrite", "--output-dir", Root() + "/in/c", wav, mp3});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("2 converted, 0 failed, 0 skipped\n"));
        // The contents are compared, since a replaced source would still exist under its name.
        QCOMPARE(ReadBytes(wav), wavBytes);
        QCOMPARE(ReadBytes(mp3), mp3Bytes);
        QVERIFY(QFile::exists(Root() + "/in/c/three (2).wav"));
        QVERIFY(QFile::exists(Root() + "/in/c/three (2).mp3"));
    }

    // Sources of three folders that want one target get it in the order they were given, the
    // later ones the next free names, however the batch's other kinds fall around them; a
    // source named as a free name is one of them.
    void sourcesWantingOneTargetTakeItInTheirOrder_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("one name") << QStringList{"c/x.wav", "a/x.wav", "d/x.flac"}
                                  << QStringList{"x.mp3", "x (2).mp3", "x (3).mp3"};
        QTest::newRow("a free name first") << QStringList{"c/x (2).wav", "a/X.wav", "d/x.flac"}
                                           << QStringList{"x (2).mp3", "X.mp3", "x (3).mp3"};
    }
    void sourcesWantingOneTargetTakeItInTheirOrder()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, targets);
        QVERIFY(QDir().mkpath(Root() + "/in/d"));
        const double seconds[] = {0.3, 1.2, 2.4};
        QStringList args{"convert", "--jobs", "2", "--output-dir", Root() + "/one"};
        for (int i = 0; i < 3; ++i) {
            const Pcm tone = Tone(440, 44100, 1, seconds[i]);
            const QString path = Root() + "/in/" + sources[i];
            QVERIFY(path.endsWith(".wav") ? WriteBytes(path, MakeWav(tone))
                                          : WriteSoundFile(path, tone, SoundFileKind::Flac16));
            args << path;
        }
        const CliResult r = Cli(args + QStringList{Root() + "/in/c/tune.mp3"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("4 converted, 0 failed, 0 skipped\n"));
        QStringList all = targets + QStringList{"tune.wav"};
        all.sort();
        QStringList made = FilesBelow(Root() + "/one");
        made.sort();
        QCOMPARE(made, all);
        for (int i = 0; i < 3; ++i) {
            const Pcm decoded = DecodeMp3(Root() + "/one/" + targets[i]);
            const double length = double(decoded.Frames()) / decoded.rate;
            QVERIFY2(std::abs(length - seconds[i]) < 0.1, qPrintable(targets[i]));
        }
    }

    // A source that keeps its own name, then one a tag or a sheet names alike: the later one gets
    // the next free name, and neither output replaces the other.
    void aNameByTagsNeverTakesATargetAlreadyGiven_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("targets");  // in the order of the sources, tracks last
        QTest::addColumn<QList<double>>("seconds");
        QTest::newRow("a title, after a file with none") << "{title}" << QStringList{"Intro.mp3", "Intro (2).mp3"}
                                                          << QList<double>{0.3, 1.2};
        QTest::newRow("a sheet's track, after a file of that name")
            << "" << QStringList{"01 - Intro.mp3", "01 - Intro (2).mp3", "02 - Outro.mp3"}
            << QList<double>{0.3, 1.0, 1.4};
    }
    void aNameByTagsNeverTakesATargetAlreadyGiven()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, targets);
        QFETCH(QList<double>, seconds);
        QStringList args{"convert", "--jobs", "2", "--to", "mp3", "--output-dir", Root() + "/one"};
        if (!pattern.isEmpty()) {
            // The first has no title and keeps its name; the second's title is that name.
            const QByteArray title = QByteArray("LIST\x12\0\0\0INFOINAM\x06\0\0\0Intro\0", 26);
            QVERIFY(WriteBytes(Root() + "/in/a/Intro.wav", MakeWav(Tone(440, 44100, 1, seconds[0]))));
            QVERIFY(WriteBytes(Root() + "/in/c/song.wav", MakeWav(Tone(660, 44100, 1, seconds[1]), title)));
            args << "--name" << pattern << Root() + "/in/a/Intro.wav" << Root() + "/in/c/song.wav";
        } else {
            QVERIFY(WriteBytes(Root() + "/in/a/01 - Intro.wav", MakeWav(Tone(440, 44100, 1, seconds[0]))));
            QVERIFY(WriteBytes(Root() + "/in/c/image.wav", MakeWav(Tone(660, 44100, 1, 2.4))));
            QVERIFY(WriteBytes(Root() + "/in/c/album.cue",
                               "FILE \"image.wav\" WAVE\n TRACK 01 AUDIO\n  TITLE \"Intro\"\n  INDEX 01 00:00:00\n"
                               " TRACK 02 AUDIO\n  TITLE \"Outro\"\n  INDEX 01 00:01:00\n"));
            args << Root() + "/in/a/01 - Intro.wav" << Root() + "/in/c/album.cue";
        }
        const CliResult r = Cli(args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.out, QStringLiteral("%1 converted, 0 failed, 0 skipped\n").arg(targets.size()).toUtf8());
        QStringList made = FilesBelow(Root() + "/one");
        made.sort();
        QStringList wanted = targets;
        wanted.sort();
        QCOMPARE(made, wanted);
        for (qsizetype i = 0; i < targets.size(); ++i) {
            const Pcm decoded = DecodeMp3(Root() + "/one/" + targets[i]);
            const double length = double(decoded.Frames()) / decoded.rate;
            QVERIFY2(std::abs(length - seconds[i]) < 0.1, qPrintable(QStringLiteral("%1 plays %2 s").arg(targets[i]).arg(length)));
        }
    }

    // Without --overwrite, a target that is another source of the batch is skipped, and the line
    // says what --overwrite would do (a free name), not that it would replace it.
    void aTargetThatIsASourceIsSkippedSayingWhy()
    {
        const QString wav = Root() + "/in/c/three.wav";
        const QString mp3 = Root() + "/in/c/three.mp3";
        QVERIFY(QFile::copy(Root() + "/in/c/tune.mp3", mp3));
        const CliResult r = Cli({"convert", "--output-dir", Root() + "/in/c", wav, mp3});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("0 converted, 0 failed, 2 skipped\n"));
        for (const QString& target : {mp3, wav}) {
            const QByteArray line = "wendrake-cli: skipped " + QFile::encodeName(target)
                                    + ": it is also a source of this batch, and no target replaces one "
                                      "(--overwrite writes the next free name, such as "
                                    + QFile::encodeName(Root() + "/in/c/three (2).") + target.right(3).toUtf8() + ")\n";
            QVERIFY2(r.err.contains(line), r.err.constData());
        }
        QVERIFY(!r.err.contains("--overwrite replaces it"));
    }

    // The output folder reached through a link to a source's folder: the target that is that
    // source, however spelled, is not replaced.
    void aTargetNeverReplacesASourceThroughALinkedFolder()
    {
        QVERIFY(QDir().mkpath(Root() + "/x"));
        QVERIFY(QDir().mkpath(Root() + "/y"));
        QVERIFY(QFile::copy(Root() + "/in/top.wav", Root() + "/x/a.wav"));
        QVERIFY(QFile::copy(Root() + "/in/c/tune.mp3", Root() + "/y/a.mp3"));
        QVERIFY(QFile::link(Root() + "/x", Root() + "/music"));
        const QByteArray wavBytes = ReadBytes(Root() + "/x/a.wav");
        // Decoding y/a.mp3 aims at music/a.wav, which is x/a.wav, the other source, through the
        // link. The two paths differ as text, so the clash shows only when the files behind them
        // are compared.
        const CliResult r = Cli({"convert", "--overwrite", "--output-dir", Root() + "/music",
                                 Root() + "/x/a.wav", Root() + "/y/a.mp3"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("2 converted, 0 failed, 0 skipped\n"));
        QCOMPARE(ReadBytes(Root() + "/x/a.wav"), wavBytes);
        // Only the decoded file needs "(2)": the MP3 made from a.wav finds its name free, because
        // the source a.mp3 lies in y.
        QCOMPARE(FilesBelow(Root() + "/x"), (QStringList{"a (2).wav", "a.mp3", "a.wav"}));
        QCOMPARE(ReadWav(Root() + "/x/a (2).wav").rate, 44100);  // the decode of y/a.mp3
    }

    // The output folder inside the folder converted: the second run takes the same sources, finds
    // their targets made and skips them; it neither converts the outputs nor makes "(2)" copies.
    void secondRunSkipsWhatTheFirstMade_data()
    {
        QTest::addColumn<QString>("outputDir");
        QTest::newRow("inside the input") << "in/out";
        // Here the output path does not start with the input folder's path, so the outputs can be
        // kept out of the search only by following the link.
        QTest::newRow("inside, named through a link") << "music";
    }
    void secondRunSkipsWhatTheFirstMade()
    {
        QFETCH(QString, outputDir);
        // Both rows have the folder and the link from the start, so they differ in nothing but the
        // name given to the tool.
        QVERIFY(QDir().mkpath(Root() + "/in/out"));
        QVERIFY(QFile::link(Root() + "/in/out", Root() + "/music"));
        const QStringList args{"convert", "--output-dir", Root() + "/" + outputDir, Root() + "/in"};
        CliResult r = Cli(args);
        QCOMPARE(r.out, QByteArray("5 converted, 0 failed, 0 skipped\n"));
        // The whole input folder is listed, outputs included, so that a stray copy made anywhere
        // in it by the second run shows.
        const QStringList first = FilesBelow(Root() + "/in");
        r = Cli(args);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("0 converted, 0 failed, 5 skipped\n"));
        QCOMPARE(FilesBelow(Root() + "/in"), first);
        // Outputs taken as sources would keep their tree: in/out/top.mp3 would be decoded to
        // in/out/out/top.wav.
        QVERIFY(!QFileInfo::exists(Root() + "/in/out/out"));
        QCOMPARE(r.err.count("wendrake-cli: skipped "), 5);
    }

    // A name that is not UTF-8 cannot be converted; it is reported, never passed over in silence.
    void nameThatIsNotUtf8IsReported()
    {
        // The byte e9 opens a sequence of three bytes in UTF-8, and the dot after it cannot
        // continue one, so the name is invalid. It is kept as bytes because a QString could not
        // carry it unchanged.
        const QByteArray bad = QFile::encodeName(Root() + "/in/a") + "/caf\xe9.wav";
        // Qt makes the copy under a plain name, and the system's rename, which takes raw bytes,
        // then gives it the bad one.
        QVERIFY(QFile::copy(Root() + "/in/top.wav", Root() + "/in/a/cafe.wav"));
        QCOMPARE(::rename(QFile::encodeName(Root() + "/in/a/cafe.wav").constData(), bad.constData()), 0);
        const CliResult r = Cli({"convert", "--output-dir", Root() + "/out", Root() + "/in"});
        QCOMPARE(r.exitCode, 1);
        // The one bad name does not stop the batch: the five files of init are still converted.
        QCOMPARE(r.out, QByteArray("5 converted, 1 failed, 0 skipped\n"));
        // The doubled backslash expects the byte to be printed as the four characters \xe9, so
        // that the message itself stays readable text.
        QVERIFY2(r.err.contains(QFile::encodeName(Root() + "/in/a/caf\\xe9.wav")
                                + ": a file whose name is not UTF-8 cannot be converted"),
                 r.err.constData());
        QVERIFY(::access(bad.constData(), F_OK) == 0);  // left as it was
    }

    // A FIFO with an audio name and a file deeper than any path the system takes are each said
    // and counted as failed; what can be converted still is.
    void entriesTheSearchPassesOverAreReported()
    {
        QVERIFY(::mkfifo(QFile::encodeName(Root() + "/in/a/pipe.wav").constData(), 0600) == 0);
        QString deep = Root() + "/in/deep";
        QVERIFY(QDir().mkpath(deep));
        const QStringList made = MakeFolderChain(deep, 2100, {2100}, {"bottom.wav"});
        QCOMPARE(made.size(), 1);
        const CliResult r = Cli({"convert", "--output-dir", Root() + "/out", Root() + "/in"});
        RemoveFolderChain(deep);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QByteArray("5 converted, 2 failed, 0 skipped\n"));
        QVERIFY2(r.err.contains(QFile::encodeName(Root() + "/in/a/pipe.wav") + ": not a regular file but a FIFO"),
                 r.err.constData());
        QVERIFY2(r.err.contains("/d/d/bottom.wav: the name is longer than the system allows"), r.err.constData());
    }

    // A list that never ends a path (/dev/zero, a line longer than any path) fails with a reason
    // instead of growing without bound.
    void filesFromThatNeverEndsAPathFails_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("/dev/zero") << QStringList{"--files-from", "/dev/zero"} << QByteArray();
        QTest::newRow("/dev/zero, NUL-separated") << QStringList{"--files-from", "/dev/zero", "-0"}
                                                  << QByteArray();
        // The line does end, but only after PATH_MAX + 10 characters, which is more than a path
        // can have.
        QTest::newRow("a line longer than a path")
            << QStringList{"--files-from", "-"} << QByteArray(PATH_MAX + 10, 'a') + '\n';
        // An empty line names no path, so a long run of them must meet the same limit as a line
        // without an end.
        QTest::newRow("only empty lines") << QStringList{"--files-from", "-"} << QByteArray(PATH_MAX * 2, '\n');
    }
    void filesFromThatNeverEndsAPathFails()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        const CliResult r = Cli(QStringList{"convert"} + options, input);  // -1 if it had not ended
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("is not a list of paths: no path ends within"), r.err.constData());
        // The run fails before there is a batch, so not even a summary of zeros is printed.
        QCOMPARE(r.out, QByteArray());
    }

    // A FIFO is read as its writer feeds it, to its end.
    void filesFromAFifo()
    {
        const QByteArray fifo = QFile::encodeName(Root() + "/list.fifo");
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // Opening a FIFO for writing blocks until a reader opens it, and Cli blocks until the tool
        // ends, so the writer needs a thread of its own.
        std::thread writer([&fifo] {
            const int fd = ::open(fifo.constData(), O_WRONLY);  // until the reader opens it
            if (fd < 0)
                return;
            // The second line end makes an empty line, which must be passed over and not counted
            // as a file.
            const QByteArray lines = QFile::encodeName(Root() + "/in/top.wav") + "\n\n";
            [[maybe_unused]] const ssize_t written = ::write(fd, lines.constData(), size_t(lines.size()));
            ::close(fd);
        });
        const CliResult r =
            Cli({"convert", "--files-from", Root() + "/list.fifo", "--output-dir", Root() + "/out"});
        // Should the tool never have opened it, opening the other end releases the writer.
        const int unblock = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        // The join comes before the checks: a failing QCOMPARE returns from the function, and
        // destroying a thread that is still joinable ends the whole program.
        writer.join();
        if (unblock >= 0)
            ::close(unblock);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("1 converted, 0 failed, 0 skipped\n"));
        QCOMPARE(FilesBelow(Root() + "/out"), QStringList{"top.mp3"});
    }

    void failuresSetTheExitStatus()
    {
        // The start looks like a WAV header, but repeated text follows instead of proper chunks,
        // so the file fails by its content and not by its name.
        QVERIFY(WriteBytes(Root() + "/in/broken.wav", QByteArray("RIFF....WAVEjunk").repeated(20)));
        const CliResult r =
            Cli({"convert", "--output-dir", Root() + "/out", Root() + "/in/broken.wav",
                 Root() + "/in/top.wav", Root() + "/in/missing.wav", Root() + "/in/c/notes.txt"});
        QCOMPARE(r.exitCode, 1);
        // broken.wav and missing.wav fail, notes.txt is skipped as no audio file, and top.wav is
        // converted although it comes after a failure.
        QCOMPARE(r.out, QByteArray("1 converted, 2 failed, 1 skipped\n"));
        const QList<QByteArray> lines = r.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);  // one line per failed or skipped file
        QVERIFY(r.err.contains("missing.wav: No such file or directory"));
        QVERIFY(r.err.contains("broken.wav: "));
        QCOMPARE(FilesBelow(Root() + "/out"), QStringList{"top.mp3"});
    }

    void deleteOriginalsAfterTheBatch()
    {
        const CliResult r =
            Cli({"convert", "--delete-originals", "--output-dir", Root() + "/out", Root() + "/in/a"});
        QCOMPARE(r.exitCode, 0);
        // This shows only that the originals have left their place; whether they went to the Trash
        // is not looked at here.
        QVERIFY(!QFile::exists(Root() + "/in/a/one.WAV"));
        QVERIFY(!QFile::exists(Root() + "/in/a/b/two.wav"));
        QVERIFY(QFile::exists(Root() + "/in/top.wav"));  // not part of the batch
        // The folder given is in/a, so the tree starts below it: b/two.mp3, not a/b/two.mp3.
        QCOMPARE(FilesBelow(Root() + "/out"), (QStringList{"b/two.mp3", "one.mp3"}));
    }

    // The batch carries tags as the setting says, and --no-tags overrides it.
    // Untagged sources keep their names under a pattern; the folder's cover comes along.
    void namePatternAndCover()
    {
        // The content need not be a picture, since the case looks only for the file's name in the
        // output folder.
        QVERIFY(WriteBytes(Root() + "/in/c/folder.png", "png bytes"));
        // With tags the pattern would make a folder for the artist. three.wav has none, so it
        // becomes three.mp3 directly in the output folder.
        const CliResult r = Cli({"convert", "--to", "mp3", "--output-dir", Root() + "/out", "--name",
                                 "{artist}/{title}", "--copy-cover", Root() + "/in/c"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(FilesBelow(Root() + "/out"), (QStringList{"folder.png", "three.mp3"}));
    }

    void noTagsKeepsTagsOut()
    {
        // A RIFF list chunk with the title "A". Its size, 14, covers INFO (4), INAM (4), the size
        // field (4) and the text with its NUL (2); the chunk's own header adds 8, which gives 22.
        // The length is passed because the text would otherwise end at the first NUL.
        const QByteArray list = QByteArray("LIST\x0e\0\0\0INFOINAM\x02\0\0\0A\0", 22);
        QVERIFY(WriteBytes(Root() + "/in/top.wav", MakeWav(Tone(440, 22050, 1, 0.4), list)));
        QCOMPARE(Cli({"convert", "--to", "mp3", "--output-dir", Root() + "/with", Root() + "/in/top.wav"})
                     .exitCode,
                 0);
        // An ID3v2 tag stands at the start of the file and opens with these letters. This first
        // run proves that the source's title is carried over, without which the second run would
        // prove nothing.
        QVERIFY(ReadBytes(Root() + "/with/top.mp3").startsWith("ID3"));
        QCOMPARE(Cli({"convert", "--no-tags", "--no-replaygain", "--output-dir", Root() + "/without",
                      Root() + "/in/top.wav"})
                     .exitCode,
                 0);
        QVERIFY(!ReadBytes(Root() + "/without/top.mp3").startsWith("ID3"));
        // An ID3v1 tag is the last 128 bytes of a file and opens with "TAG", so the end is checked
        // as well as the start.
        QVERIFY(!ReadBytes(Root() + "/without/top.mp3").right(128).startsWith("TAG"));
    }

    // A chained Ogg file (two files joined) is refused whole: no MP3 of its first stream passes
    // for it, and it stays where it is.
    void chainedOggIsRefused()
    {
        // The two streams differ in rate and channels, so the message can be checked for
        // describing both in their order.
        QVERIFY(WriteSoundFile(Root() + "/a.ogg", Tone(440, 44100, 2, 3.0), SoundFileKind::OggVorbis));
        QVERIFY(WriteSoundFile(Root() + "/b.ogg", Tone(660, 22050, 1, 4.0), SoundFileKind::OggVorbis));
        const QString chained = Root() + "/in/chained.ogg";
        const QByteArray bytes = ReadBytes(Root() + "/a.ogg") + ReadBytes(Root() + "/b.ogg");
        QVERIFY(WriteBytes(chained, bytes));
        // Deleting originals is asked for so that a conversion wrongly counted as done would also
        // cost the source, which the comparison of its bytes below would show.
        const CliResult r = Cli({"convert", "--delete-originals", "--output-dir", Root() + "/out", chained});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QByteArray("0 converted, 1 failed, 0 skipped\n"));
        QVERIFY2(r.err.contains("chained Ogg file, 2 streams one after another (44100 Hz stereo, then "
                                "22050 Hz mono)"),
                 r.err);
        QCOMPARE(ReadBytes(chained), bytes);
        QCOMPARE(FilesBelow(Root() + "/out"), QStringList());
    }

    // Where no Trash can be made (a file system without a usable .Trash-UID), an original stays
    // and standard error says so, unless deleting for good was asked for.
    void deleteOriginalsWithoutATrash_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("deleted");
        // The option without a value means the same as =trash.
        QTest::newRow("to the Trash") << "--delete-originals" << false;
        QTest::newRow("=trash") << "--delete-originals=trash" << false;
        QTest::newRow("=permanent") << "--delete-originals=permanent" << true;
    }
    void deleteOriginalsWithoutATrash()
    {
        QFETCH(QString, flag);
        QFETCH(bool, deleted);
        // The source needs a file system of its own: on the one that holds the home folder, the
        // home Trash could take it.
        ScopedTmpfs stick(Root() + "/stick");
        if (!stick.Mounted())
            QSKIP("mounting a tmpfs needs root");
        QVERIFY(BlockTrashAt(stick.Path()));
        const QString source = stick.Path() + "/x.wav";
        QVERIFY(WriteBytes(source, MakeWav(Tone(440, 22050, 1, 0.4))));
        const CliResult r = Cli({"convert", flag, "--output-dir", Root() + "/out", source});
        // Keeping an original is reported but is no failure: the file was converted, so the status
        // is 0.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("1 converted, 0 failed, 0 skipped\n"));
        QCOMPARE(FilesBelow(Root() + "/out"), QStringList{"x.mp3"});
        QCOMPARE(QFile::exists(source), !deleted);
        const QByteArray place = stick.Path().toUtf8();
        // A kept original gives two lines, one for the file with the reason and one with the
        // batch's total. Deleting for good needs no Trash and prints nothing.
        QCOMPARE(r.err, deleted ? QByteArray()
                                : "wendrake-cli: kept " + source.toUtf8() + ": no Trash on " + place
                                      + "\nwendrake-cli: kept 1 original: no Trash on " + place + "\n");
    }

    // A source that ends before it says it does converts as far as it goes, with a warning, and
    // is never deleted; a whole one beside it goes as asked.
    // A file that fails gets one line, which names it once.
    void aFailedFileIsNamedOnce()
    {
        const QString text = Root() + "/notes.wav";
        QVERIFY(WriteBytes(text, QByteArray("plain text, not audio\n").repeated(40)));
        const CliResult r = Cli({"convert", "--output-dir", Root() + "/out", text});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QByteArray("0 converted, 1 failed, 0 skipped\n"));
        QVERIFY2(r.err.startsWith("wendrake-cli: ") && r.err.count('\n') == 1, r.err.constData());
        QVERIFY2(r.err.count(QFile::encodeName(text)) == 1, r.err.constData());
    }

    void aCutSourceIsKeptAndWarned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("kept");  // the share of the file left
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("WAV") << "cut.wav" << 0.4 << QByteArray("its data chunk declares");
        QTest::newRow("MP3") << "cut.mp3" << 0.6 << QByteArray("its Xing header declares");  // a new user's VBR
        QTest::newRow("Opus") << "cut.opus" << 0.75 << QByteArray("it ends ");
    }
    void aCutSourceIsKeptAndWarned()
    {
        QFETCH(QString, name);
        QFETCH(double, kept);
        QFETCH(QByteArray, says);
        const Pcm tone = Tone(440, 48000, 2, 2.0);
        const QString whole = Root() + "/whole." + QFileInfo(name).suffix();
        if (name.endsWith(".wav"))
            QVERIFY(WriteBytes(whole, MakeWav(tone)));
        else if (name.endsWith(".opus"))
            QVERIFY(WriteSoundFile(whole, tone, SoundFileKind::OggOpus));
        else
            QCOMPARE(Cli({"encode", Root() + "/in/top.wav", whole}).exitCode, 0);
        const QByteArray bytes = ReadBytes(whole);
        const QString cut = Root() + "/" + name;
        QVERIFY(WriteBytes(cut, bytes.left(qsizetype(double(bytes.size()) * kept))));

        const CliResult r =
            Cli({"convert", "--delete-originals=permanent", "--output-dir", Root() + "/out", whole, cut});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.out, QByteArray("2 converted, 0 failed, 0 skipped\n"));
        QVERIFY2(r.err.contains("wendrake-cli: warning: " + QFile::encodeName(cut) + ": cut short (" + says),
                 r.err.constData());
        QVERIFY2(r.err.contains("wendrake-cli: kept " + QFile::encodeName(cut) + ": it is cut short ("),
                 r.err.constData());
        QVERIFY2(r.err.endsWith("wendrake-cli: kept 1 original: cut short\n"), r.err.constData());
        QCOMPARE(ReadBytes(cut), bytes.left(qsizetype(double(bytes.size()) * kept)));
        QVERIFY(!QFile::exists(whole));
        QCOMPARE(FilesBelow(Root() + "/out").size(), 2);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing to convert") << QStringList{"convert"};
        QTest::newRow("bad direction") << QStringList{"convert", "--to", "aac", "x.wav"};
        QTest::newRow("bad jobs") << QStringList{"convert", "--jobs", "many", "x.wav"};
        QTest::newRow("-0 alone") << QStringList{"convert", "-0", "x.wav"};
        QTest::newRow("bad bit rate") << QStringList{"convert", "--bitrate", "100", "x.wav"};
        QTest::newRow("bad removal") << QStringList{"convert", "--delete-originals=later", "x.wav"};
        QTest::newRow("unknown name field") << QStringList{"convert", "--name", "{composer}", "x.wav"};
        QTest::newRow("name above the folder") << QStringList{"convert", "--name", "../{title}", "x.wav"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const CliResult r = Cli(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains("Usage: wendrake-cli convert"));
        QCOMPARE(r.out, QByteArray());
    }
};

WENDRAKE_THREADED_TEST(CliConvertTest)
#include "cli_convert_test.moc"
