// A source goes only after its target is checked (it exists, opens, and plays as long as the
// source within 0.1 s, the source measured by a decoder of its own), and then to the Trash; where
// there is no Trash it stays, unless deleting it for good was asked for.
#include "core/io/log.h"
#include "core/convert/original_removal.h"
#include "core/convert/target_check.h"
#include "core/convert/transcoder.h"
#include "core/audio/audio_kinds.h"
#include "core/io/file.h"
#include "core/audio/ogg_chain.h"
#include "core/io/output_file.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

using namespace test;

namespace {

QString Path(const QString& name)
{
    return TestHome() + "/check/" + name;
}

QString TrashFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
}

// A converted pair: source and the target a run made of it.
ConvertedSource Convert(const QString& source, const QString& target)
{
    Transcoder transcoder([](int) {});
    transcoder.SetDiagnostics(nullptr);
    const std::optional<platform::FileIdentity> read = platform::IdentityOf(source);
    const RunResult ok = platform::IsMp3Name(source)
                        ? transcoder.DecodeToWav(source, target)
                        : transcoder.EncodeToMp3(source, target, PlainEncoderSettings());
    if (!ok)
        return {};
    return {source, target, platform::IdentityOf(target), std::nullopt, read};
}

}  // namespace

class TargetCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QDir(Path("")).removeRecursively();
        QDir().mkpath(Path(""));
        QDir(TrashFolder()).removeRecursively();
        InitLog();
    }

    // Real conversions pass at every rate, including low ones where the encoder's delay is long.
    void conversionsPass_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("toMp3");
        QTest::newRow("44.1 kHz stereo to mp3") << 44100 << 2 << true;
        QTest::newRow("8 kHz mono to mp3") << 8000 << 1 << true;
        QTest::newRow("44.1 kHz stereo mp3 to wav") << 44100 << 2 << false;
        QTest::newRow("8 kHz mono mp3 to wav") << 8000 << 1 << false;
    }
    void conversionsPass()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, toMp3);
        const Pcm tone = Tone(440, rate, channels, 2.0);
        QString source = Path("s.wav");
        if (toMp3) {
            QVERIFY(WriteBytes(source, MakeWav(tone)));
        } else {
            source = Path("s.mp3");
            QVERIFY(EncodeToMp3(tone, source, PlainEncoderSettings()));
        }
        const ConvertedSource converted = Convert(source, Path(toMp3 ? "t.mp3" : "t.wav"));
        QVERIFY(converted.written);
        QCOMPARE(CheckTarget(converted.source, converted.target).Reason(), QString());
    }

    void badTargetsKeepTheirSource_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << "remove"
                                 << "is missing";
        QTest::newRow("not audio") << "garbage"
                                   << "cannot be read back";
        QTest::newRow("cut short") << "truncate"
                                   << "plays";
    }
    void badTargetsKeepTheirSource()
    {
        QFETCH(QString, damage);
        QFETCH(QString, said);
        QVERIFY(WriteBytes(Path("song.wav"), MakeWav(Tone(440, 44100, 2, 2.0))));
        ConvertedSource converted = Convert(Path("song.wav"), Path("song.mp3"));
        QVERIFY(converted.written);
        if (damage == "remove") {
            QVERIFY(QFile::remove(converted.target));
        } else {
            QByteArray bytes = ReadBytes(converted.target);
            bytes = damage == "garbage" ? QByteArray(bytes.size(), 'x') : bytes.left(bytes.size() / 2);
            QVERIFY(WriteBytes(converted.target, bytes));
        }
        converted.written = platform::IdentityOf(converted.target);  // the damage is its run's own
        const QString problem = CheckTarget(converted.source, converted.target).Reason();
        QVERIFY2(problem.contains(said), qPrintable(problem));

        const qsizetype logBefore = ReadBytes(LogPath()).size();
        const RemovalResult result = DeleteConvertedSource(converted);
        QVERIFY(!result.gone);
        QVERIFY(!result.keptBecause.isEmpty());
        QVERIFY(!result.noTrash);
        QVERIFY(QFile::exists(converted.source));
        QVERIFY(ReadBytes(LogPath()).mid(logBefore).contains("Kept " + converted.source.toUtf8() + ": "));
        QVERIFY(!QDir(TrashFolder() + "/files").exists() || QDir(TrashFolder() + "/files").isEmpty());
    }

    // A target of another format, checked without its run's decode, is read to its end: a FLAC
    // cut short keeps the length its header states, which alone would pass.
    void targetsCutShortOfEveryFormat_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("FLAC") << int(SoundFileKind::Flac16) << "t.flac";
        QTest::newRow("Ogg Vorbis") << int(SoundFileKind::OggVorbis) << "t.ogg";
        QTest::newRow("Opus") << int(SoundFileKind::OggOpus) << "t.opus";
    }
    void targetsCutShortOfEveryFormat()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        const int rate = kind == int(SoundFileKind::OggOpus) ? 48000 : 44100;
        const Pcm tone = Tone(440, rate, 2, 4.0);
        QVERIFY(WriteBytes(Path("s.wav"), MakeWav(tone)));
        QVERIFY(WriteSoundFile(Path(name), tone, SoundFileKind(kind)));
        QCOMPARE(CheckTarget(Path("s.wav"), Path(name)).Reason(), QString());

        const QByteArray whole = ReadBytes(Path(name));
        QVERIFY(WriteBytes(Path(name), whole.left(whole.size() / 2)));
        const QString problem = CheckTarget(Path("s.wav"), Path(name)).Reason();
        QVERIFY2(problem.contains(" plays ") || problem.contains("cannot be read back"), qPrintable(problem));
    }

    // The check the worker made is the one that counts.
    void workersCheckDecides()
    {
        QVERIFY(WriteBytes(Path("a.wav"), MakeWav(Tone(440, 44100, 2, 1.0))));
        ConvertedSource converted = Convert(Path("a.wav"), Path("a.mp3"));
        converted.targetCheck = Result<void>::Failed(QStringLiteral("its output plays 0.5 s, the original 1 s"));
        QVERIFY(!DeleteConvertedSource(converted).gone);
        QVERIFY(QFile::exists(converted.source));
        converted.targetCheck = Result<void>::Done();
        QVERIFY(DeleteConvertedSource(converted).gone);
        QVERIFY(!QFile::exists(converted.source));
    }

    void goodTargetSendsTheSourceToTheTrash()
    {
        QVERIFY(WriteBytes(Path("keep me.wav"), MakeWav(Tone(440, 44100, 2, 1.0))));
        const QByteArray original = ReadBytes(Path("keep me.wav"));
        const ConvertedSource converted = Convert(Path("keep me.wav"), Path("keep me.mp3"));
        QVERIFY(DeleteConvertedSource(converted).gone);
        QVERIFY(!QFile::exists(converted.source));
        QCOMPARE(ReadBytes(TrashFolder() + "/files/keep me.wav"), original);
        const QByteArray info = ReadBytes(TrashFolder() + "/info/keep me.wav.trashinfo");
        QVERIFY2(info.contains("Path="), info);
    }

    // No Trash can be made below a data folder that is a plain file: the source stays, unless
    // deleting for good was asked for.
    void withoutATrash_data()
    {
        QTest::addColumn<bool>("forGood");
        QTest::newRow("to the Trash") << false;
        QTest::newRow("for good") << true;
    }
    void withoutATrash()
    {
        QFETCH(bool, forGood);
        QVERIFY(WriteBytes(Path("b.wav"), MakeWav(Tone(440, 44100, 2, 1.0))));
        const ConvertedSource converted = Convert(Path("b.wav"), Path("b.mp3"));
        RemovalResult result;
        {
            ScopedUnusableFolder noData("XDG_DATA_HOME");
            result = DeleteConvertedSource(converted,
                                           forGood ? OriginalRemoval::Permanently : OriginalRemoval::ToTrash);
        }
        QCOMPARE(result.gone, forGood);
        QCOMPARE(QFile::exists(converted.source), !forGood);
        QCOMPARE(result.noTrash, !forGood);
        if (!forGood)
            QCOMPARE(result.keptBecause,
                     "no Trash on " + TestHome() + "/blocker-XDG_DATA_HOME/Trash");
        QVERIFY(!QFile::exists(TrashFolder() + "/files/b.wav"));
        QVERIFY(!QFile::exists(QDir::currentPath() + "/files/b.wav"));  // never "a Trash" in the current folder
        QVERIFY(QFile::exists(converted.target));
    }

    // A file system of its own gets its own Trash at its top, made on demand, with the paths
    // relative to it; a second file of one name never replaces the first.
    void trashOnAnotherFileSystem()
    {
        ScopedTmpfs stick(Path("stick"));
        if (!stick.Mounted())
            QSKIP("mounting a tmpfs needs root");
        const QString trash = stick.Path() + "/.Trash-" + QString::number(getuid());
        for (int round = 0; round < 2; ++round) {
            const QByteArray bytes = MakeWav(Tone(440 + 100 * round, 44100, 1, 0.5));
            QVERIFY(WriteBytes(stick.Path() + "/song.wav", bytes));
            const ConvertedSource converted = Convert(stick.Path() + "/song.wav", Path("song.mp3"));
            QVERIFY(DeleteConvertedSource(converted).gone);
            QVERIFY(!QFile::exists(converted.source));
            const QString name = round == 0 ? "song.wav" : "song.2.wav";
            QCOMPARE(ReadBytes(trash + "/files/" + name), bytes);
            QVERIFY(ReadBytes(trash + "/info/" + name + ".trashinfo").startsWith("[Trash Info]\nPath=song.wav\n"));
        }
        QCOMPARE(QFileInfo(trash).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
    }

    // A source on another file system (a USB stick) where no Trash can be made: it stays, and
    // the mount point is named; deleting for good was never asked for there.
    void anotherFileSystemWithoutATrash()
    {
        ScopedTmpfs stick(Path("stick"));
        if (!stick.Mounted())
            QSKIP("mounting a tmpfs needs root");
        QVERIFY(BlockTrashAt(stick.Path()));
        const QString source = stick.Path() + "/song.wav";
        QVERIFY(WriteBytes(source, MakeWav(Tone(440, 44100, 2, 1.0))));
        const ConvertedSource converted = Convert(source, Path("song.mp3"));
        QVERIFY(converted.written);
        const RemovalResult kept = DeleteConvertedSource(converted);
        QVERIFY(!kept.gone);
        QVERIFY(kept.noTrash);
        QCOMPARE(kept.keptBecause, "no Trash on " + stick.Path());
        QVERIFY(QFile::exists(source));
        QCOMPARE(KeptOriginalsText({kept}), "kept 1 original: no Trash on " + stick.Path());
        QVERIFY(DeleteConvertedSource(converted, OriginalRemoval::Permanently).gone);
        QVERIFY(!QFile::exists(source));
    }

    void keptOriginalsText()
    {
        QCOMPARE(KeptOriginalsText({}), QString());
        QCOMPARE(KeptOriginalsText({{true, {}, false}}), QString());
        const std::vector<RemovalResult> results = {
            {false, "no Trash on /media/a", true},  {true, {}, false},
            {false, "its output plays 1 s", false}, {false, "no Trash on /media/b", true},
            {false, "no Trash on /media/a", true},  {false, "it is cut short (…)", false, "cut short"},
            {false, "it is cut short (…)", false, "cut short"},
        };
        QCOMPARE(KeptOriginalsText(results),
                 QStringLiteral("kept 2 originals: no Trash on /media/a; kept 1 original: no Trash on "
                                "/media/b; kept 2 originals: cut short; kept 1 original: the log says why"));
    }

    // A source edited after it was read (a tag written, the file rewritten or replaced) is
    // kept, whatever its output: the edit is in no output.
    void editedSourceIsKept_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("a tag added") << "append";
        QTest::newRow("rewritten in place, same size") << "rewrite";
        QTest::newRow("replaced by another file") << "replace";
    }
    void editedSourceIsKept()
    {
        QFETCH(QString, edit);
        const QString source = Path("s01.wav");
        QVERIFY(WriteBytes(source, MakeWav(Tone(440, 44100, 2, 1.0))));
        const ConvertedSource converted = Convert(source, Path("s01.mp3"));
        QVERIFY(converted.written && converted.read);
        QByteArray edited = ReadBytes(source);
        if (edit == "append") {
            edited += QByteArray("id3 \x04\0\0\0ID3\0", 12);
        } else {
            edited[edited.size() - 1] = char(edited.back() ^ 1);
        }
        if (edit == "replace")
            QVERIFY(QFile::remove(source));
        QFile file(source);
        QVERIFY(file.open(edit == "append" ? QIODevice::Append : QIODevice::ReadWrite));
        QVERIFY(file.write(edit == "append" ? edited.right(12) : edited) > 0);
        file.close();
        // A time the file cannot have had: a rewrite within the clock's tick still shows.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
        file.close();

        const qsizetype logBefore = ReadBytes(LogPath()).size();
        const RemovalResult result = DeleteConvertedSource(converted, OriginalRemoval::Permanently);
        QVERIFY(!result.gone);
        QVERIFY2(result.keptBecause.contains("changed during the batch"), qPrintable(result.keptBecause));
        QCOMPARE(result.summary, QStringLiteral("changed during the batch"));
        QCOMPARE(ReadBytes(source), edited);
        QVERIFY(ReadBytes(LogPath()).mid(logBefore).contains("Kept " + source.toUtf8() + ": it changed"));
    }

    // A chained Ogg file (two files joined) is refused whole, never converted in part; and the
    // check that guards its removal measures all of it, whatever the run's reader saw.
    void chainedOgg_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("firstRate");
        QTest::addColumn<int>("secondRate");
        QTest::newRow("Vorbis") << int(SoundFileKind::OggVorbis) << 44100 << 22050;
        QTest::newRow("Opus") << int(SoundFileKind::OggOpus) << 48000 << 24000;
    }
    void chainedOgg()
    {
        QFETCH(int, kind);
        QFETCH(int, firstRate);
        QFETCH(int, secondRate);
        QVERIFY(WriteSoundFile(Path("a.ogg"), Tone(440, firstRate, 2, 3.0), SoundFileKind(kind)));
        QVERIFY(WriteSoundFile(Path("b.ogg"), Tone(660, secondRate, 1, 4.0), SoundFileKind(kind)));
        const QString chained = Path("chained.ogg");
        QVERIFY(WriteBytes(chained, ReadBytes(Path("a.ogg")) + ReadBytes(Path("b.ogg"))));

        const auto links = platform::OggLinks(chained);
        QVERIFY2(links, qPrintable(links.Reason()));
        QCOMPARE(int(links->size()), 2);
        QCOMPARE((*links)[0].rate, firstRate);
        QCOMPARE((*links)[1].rate, secondRate);
        QCOMPARE((*links)[1].channels, 1);
        const Result<double> seconds = platform::DecodedOggSeconds(chained);
        QVERIFY2(seconds, qPrintable(seconds.Reason()));
        QVERIFY2(std::abs(*seconds - 7.0) < 0.05, qPrintable(QString::number(*seconds)));

        Transcoder transcoder([](int) {});
        const RunResult run = transcoder.EncodeToMp3(chained, Path("chained.mp3"), PlainEncoderSettings());
        QVERIFY(!run);
        QVERIFY2(run.Reason().contains("chained Ogg file, 2 streams"), qPrintable(run.Reason()));
        QVERIFY(!QFile::exists(Path("chained.mp3")));

        // The first stream alone converts and passes; standing in for the whole chain, it fails.
        const ConvertedSource first = Convert(Path("a.ogg"), Path("a.mp3"));
        QVERIFY(first.written);
        QCOMPARE(CheckTarget(first.source, first.target).Reason(), QString());
        const ConvertedSource partial{chained, first.target, first.written, std::nullopt,
                                      platform::IdentityOf(chained)};
        const QString problem = CheckTarget(partial.source, partial.target).Reason();
        QVERIFY2(problem.contains("the original 7.0"), qPrintable(problem));
        QVERIFY(!DeleteConvertedSource(partial).gone);
        QVERIFY(QFile::exists(chained));
    }
};

WENDRAKE_TEST(TargetCheckTest)
#include "target_check_test.moc"
