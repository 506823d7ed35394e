// What a run must never do to the files it was given: write onto its source, leave a cut file
// under the target's name, harm a file that was there before, or call noise a success.
#include "core/io/log.h"
#include "core/batch/targets.h"
#include "core/convert/transcoder.h"
#include "core/mpeg/frame_header.h"
#include "core/audio/mp3_encoder.h"
#include "core/io/output_file.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <unistd.h>

using namespace test;

namespace {

// Everything these tests write lies below this one folder, so that initTestCase can wipe it in one
// step and cleanup has one place to search for forgotten temporaries.
QString Folder()
{
    return TestHome() + "/safety";
}

QString Path(const QString& name)
{
    return Folder() + "/" + name;
}

// Reads the file anew at each call, so equal digests before and after a run mean the content on
// disk is the same.
QByteArray Hash(const QString& path)
{
    return QCryptographicHash::hash(ReadBytes(path), QCryptographicHash::Sha256);
}

// A fixed seed gives the same bytes in every run, so a row that fails can be repeated.
QByteArray RandomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// One run with a fresh Transcoder, an empty progress sink and no cancel flag, in the direction the
// flag names. The result tests as true on success, so the callers write !Convert(...) where a run
// must fail.
RunResult Convert(bool encode, const QString& source, const QString& target)
{
    Transcoder transcoder(Transcoder::ProgressSink{});
    return encode ? transcoder.EncodeToMp3(source, target, PlainEncoderSettings())
                  : transcoder.DecodeToWav(source, target);
}

// Rewrites every frame header of a CBR stream as free format: the same frames, their length
// told only by the distance to the next header.
QByteArray AsFreeFormat(QByteArray mp3)
{
    // The array came by value and data() detaches it, so the caller's copy keeps its headers. The
    // stream must begin with a frame and hold nothing but frames: each step lands on the next
    // header only because the lengths add up, and a length of 0 would never move on.
    auto* bytes = reinterpret_cast<uint8_t*>(mp3.data());
    for (qsizetype at = 0; at + 4 <= mp3.size();) {
        // The length depends on the bit rate in the header, so it has to be worked out before the
        // next line clears that field. A third byte of 0x90 becomes 0x00, where bit rate index 0
        // means free format; the low four bits, with sample rate and padding, stay.
        const uint32_t length = FrameHeader(bytes + at).CalcFrameLength();
        bytes[at + 2] &= 0x0F;
        at += length;
    }
    return mp3;
}

}  // namespace

// Each test writes its own sources and checks two things after a run: the result, and what then
// lies under the target's name. The folder is wiped once and not between tests, so tests that
// expect no target remove that name first.
class OutputSafetyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Clears what an earlier run of the program left, so that no old target or link can decide a
    // test. The log is started here because joinedStreamsOfTwoRatesFail reads it.
    void initTestCase()
    {
        QDir(Folder()).removeRecursively();
        QVERIFY(QDir().mkpath(Folder()));
        InitLog();
    }

    // Qt Test calls this after each test and each data row, so failed, stopped and successful runs
    // alike must leave no temporary output in the folder.
    void cleanup() { QCOMPARE(TakeTemporaryOutputsIn(Folder()), QStringList()); }

    // Two directions times four ways to name the source as target make eight rows, named like
    // "encode, hard link".
    void runRefusesToWriteOntoItsSource_data()
    {
        QTest::addColumn<bool>("encode");
        QTest::addColumn<QString>("how");
        for (bool encode : {true, false})
            for (const char* how : {"same path", "dot path", "symbolic link", "hard link"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(encode ? "encode" : "decode", how)))
                    << encode << QString::fromLatin1(how);
    }
    void runRefusesToWriteOntoItsSource()
    {
        QFETCH(bool, encode);
        QFETCH(QString, how);
        const QString source = Path(encode ? "self.wav" : "self.mp3");
        // The source is sound and could be converted, so the refusal further down can't be put
        // down to bad input.
        QVERIFY(encode ? WriteBytes(source, MakeWav(Tone(440, 22050, 1, 0.3)))
                       : EncodeToMp3(Tone(440, 22050, 1, 0.3), source, PlainEncoderSettings()));
        const QByteArray before = Hash(source);
        QString target = source;
        const QString alias = Path("alias");
        // The row before may have left its link here, and neither kind of link can be made over an
        // existing name. Removing a link leaves the file it leads to.
        QFile::remove(alias);
        // "same path" needs no branch, as target already equals source. The other three give a
        // different string for the same file, which a comparison of the path texts would let
        // through.
        if (how == "dot path")
            target = Folder() + "/./" + QFileInfo(source).fileName();
        else if (how == "symbolic link")
            QVERIFY(QFile::link(source, target = alias));
        else if (how == "hard link")
            QCOMPARE(
                ::link(QFile::encodeName(source).constData(), QFile::encodeName(target = alias).constData()),
                0);
        QVERIFY(!Convert(encode, source, target));
        QCOMPARE(Hash(source), before);
    }

    // The old target survives a run that fails or is stopped after it began writing.
    void stoppedRunKeepsTheOldTarget()
    {
        const QString source = Path("long.wav");
        QVERIFY(WriteBytes(source, MakeWav(Tone(440, 44100, 2, 3.0))));
        const QString target = Path("keep.mp3");
        QVERIFY(WriteBytes(target, "the user's earlier file"));
        // The sink and the transcoder both refer to this flag, so it is declared before them and
        // outlives the run.
        std::atomic_bool cancel{false};
        bool sawTemporary = false;
        // Looks for a temporary at each report until one is found, then asks for the stop at 30
        // percent, when part of the MP3 has been made. Without the first check the test would also
        // pass for a run that never began to write.
        Transcoder transcoder([&](int percent) {
            sawTemporary = sawTemporary || !TemporaryOutputsIn(Folder()).isEmpty();
            if (percent >= 30)
                cancel = true;
        });
        transcoder.SetCancelFlag(&cancel);
        QVERIFY(!transcoder.EncodeToMp3(source, target, PlainEncoderSettings()));
        QVERIFY(sawTemporary);  // it was writing, under another name
        QCOMPARE(ReadBytes(target), QByteArray("the user's earlier file"));
    }

    // A failed run that would have owed its file a VBR tag keeps no encoder state behind.
    void failedRunWithVbrHeaderLeavesNoEncoderState()
    {
        const QString source = Path("vbr.wav");
        QVERIFY(WriteBytes(source, MakeWav(Tone(440, 44100, 2, 1.0))));
        EncoderSettings config = PlainEncoderSettings();
        config.vbrHeader = 1;
        std::atomic_bool cancel{false};
        // Below 20 percent each report writes false to the flag, from 20 on it writes true, so the
        // run is stopped partway.
        Transcoder transcoder([&](int percent) { cancel = percent >= 20; });
        transcoder.SetCancelFlag(&cancel);
        QVERIFY(!transcoder.EncodeToMp3(source, Path("vbr.mp3"), config));
        // The transcoder is still in scope here, so the encoder must have been given up by the
        // failed run itself and not by the transcoder's destructor.
        QCOMPARE(platform::Mp3Encoder::Alive(), size_t(0));
        cancel = false;
        Transcoder whole(Transcoder::ProgressSink{});
        QVERIFY(whole.EncodeToMp3(source, Path("vbr.mp3"), config));
        QCOMPARE(platform::Mp3Encoder::Alive(), size_t(0));
    }

    // The target is a symbolic link to an existing file. The new MP3 has to land in the file
    // behind it, with the link still a link and the file's permissions as they were.
    void successReplacesTheTargetAndFollowsLinks()
    {
        const QString source = Path("replace.wav");
        QVERIFY(WriteBytes(source, MakeWav(Tone(440, 22050, 1, 0.3))));
        const QString real = Path("real.mp3");
        QVERIFY(WriteBytes(real, "old"));
        // Mode 0604 is an unlikely one for a newly made file: with the common umask 022 that would
        // be 0644. So a replacement that forgot to carry the permissions over would show.
        QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        const QString link = Path("link.mp3");
        QFile::remove(link);
        QVERIFY(QFile::link(real, link));
        QVERIFY(Convert(true, source, link));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(DecodeMp3(real).Frames() > 0);
        // Qt also reports what the current user may do, in the bits 0x0F00. The mask drops these
        // and leaves owner, group and other, here 0x6004.
        QCOMPARE(QFile::permissions(real) & 0xF0FF, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    }

    void sourceThatIsNoMp3StreamFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("Dear diary, today I renamed a letter to .mp3\n").repeated(2000);
        QTest::newRow("wav") << MakeWav(Tone(440, 44100, 2, 2.0));
        // Chance puts eleven set bits, the start of a frame header, at about one position in 2048,
        // so some hundred places in these 200000 bytes look like a frame at first sight.
        QTest::newRow("random") << RandomBytes(200000, 11);
        QTest::newRow("ogg-like") << QByteArray("OggS").append(RandomBytes(100000, 12));
        // One frame header, but only the letter x where a second one would have to follow.
        QTest::newRow("one sync word") << QByteArray("\xFF\xFB\x90\x64", 4).append(QByteArray(5000, 'x'));
    }
    void sourceThatIsNoMp3StreamFails()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(WriteBytes(Path("fake.mp3"), bytes));
        // All rows share these names, and a WAV left from elsewhere would make the last check fail
        // for the wrong reason.
        QFile::remove(Path("fake.wav"));
        QVERIFY(!Convert(false, Path("fake.mp3"), Path("fake.wav")));
        QVERIFY(!QFile::exists(Path("fake.wav")));
    }

    void validStreamsStillDecode_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("freeFormat");
        // The length is given because the literal holds zero bytes, at which a plain C string
        // would end.
        QByteArray tag("ID3\x04\x00\x00", 6);
        const int body = 300000;  // larger than any window read ahead
        // An ID3v2 size has seven bits to a byte, highest first, and leaves out the ten-byte
        // header. 300000 gives 0, 18, 39, 96, since 18 * 16384 + 39 * 128 + 96 = 300000.
        tag.append(char((body >> 21) & 0x7F)).append(char((body >> 14) & 0x7F));
        tag.append(char((body >> 7) & 0x7F)).append(char(body & 0x7F));
        tag.append(QByteArray(body, '\0'));
        QTest::newRow("plain") << QByteArray() << false;
        QTest::newRow("large ID3v2 tag") << tag << false;
        // A frame header begins with 0xFF, so with that byte replaced the junk can't hold a false
        // one.
        QTest::newRow("junk before the frames") << RandomBytes(5000, 13).replace('\xFF', 'j') << false;
        QTest::newRow("free format") << QByteArray() << true;
    }
    void validStreamsStillDecode()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(bool, freeFormat);
        const Pcm tone = Tone(440, 44100, 2, 1.0);
        QVERIFY(EncodeToMp3(tone, Path("valid.mp3"), PlainEncoderSettings()));
        QByteArray mp3 = ReadBytes(Path("valid.mp3"));
        if (freeFormat)
            mp3 = AsFreeFormat(mp3);
        QVERIFY(WriteBytes(Path("valid.mp3"), prefix + mp3));
        QVERIFY(Convert(false, Path("valid.mp3"), Path("valid.wav")));
        const Pcm back = ReadWav(Path("valid.wav"));
        // The encoder's delay and padding may lengthen the decoded audio, so only a shorter result
        // counts as lost sound.
        QVERIFY(back.Frames() >= tone.Frames());
        // Three percent allows 426.8 to 453.2 Hz. Played at 48000 Hz instead of 44100, the tone
        // would come out near 479 Hz and fail.
        QVERIFY(std::abs(DominantFrequency(back) - 440.0) < 440.0 * 0.03);
    }

    // Two files of different rates joined would decode at the wrong speed.
    void joinedStreamsOfTwoRatesFail()
    {
        QVERIFY(EncodeToMp3(Tone(440, 44100, 2, 1.0), Path("a.mp3"), PlainEncoderSettings()));
        QVERIFY(EncodeToMp3(Tone(440, 48000, 2, 1.0), Path("b.mp3"), PlainEncoderSettings()));
        QVERIFY(WriteBytes(Path("joined.mp3"), ReadBytes(Path("a.mp3")) + ReadBytes(Path("b.mp3"))));
        QFile::remove(Path("joined.wav"));
        // The log's size before the run, so that the search below sees only what this run added.
        const qsizetype logFrom = QFile(LogPath()).size();
        QVERIFY(!Convert(false, Path("joined.mp3"), Path("joined.wav")));
        QVERIFY(!QFile::exists(Path("joined.wav")));
        QFile log(LogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(logFrom);
        QVERIFY(log.readAll().contains("44100 Hz to 48000 Hz"));
    }

    // Rates beyond what the encoder resamples from are refused (those below 8 kHz are raised by
    // our own resampler: see the sources test).
    void sampleRatesAnMp3CannotBeMadeFromFail_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("1 MHz") << 1000000;
    }
    void sampleRatesAnMp3CannotBeMadeFromFail()
    {
        QFETCH(int, rate);
        // The WAV itself is well formed, mono with 3000 equal samples; only its rate gives a
        // reason to refuse it.
        QVERIFY(WriteBytes(Path("odd-rate.wav"), MakeWav(Pcm{rate, 1, std::vector<int16_t>(3000, 4096)})));
        QFile::remove(Path("odd-rate.mp3"));
        QVERIFY(!Convert(true, Path("odd-rate.wav"), Path("odd-rate.mp3")));
        QVERIFY(!QFile::exists(Path("odd-rate.mp3")));
    }

    // Both files on disk and claims of the same batch block a name. "song (2).mp3" exists but is
    // not claimed, "song (3).mp3" is claimed but does not exist, and the numbering has to step
    // over both to reach 4.
    void batchGivesEveryClaimedTargetAFreeName()
    {
        const QString taken = Path("song.mp3");
        QVERIFY(WriteBytes(Path("song (2).mp3"), "exists from an earlier day"));
        ClaimedFiles claimed;
        QCOMPARE(FreeTarget(taken, claimed), taken);
        claimed.Claim(taken);
        QCOMPARE(FreeTarget(taken, claimed), Path("song (3).mp3"));
        claimed.Claim(Path("song (3).mp3"));
        QCOMPARE(FreeTarget(taken, claimed), Path("song (4).mp3"));
        QFile::remove(Path("song (2).mp3"));
    }

    // A claim is on the file, not on the spelling of its path: a folder reached through a link,
    // a hard link, ".." and a file made after it was claimed are all the same claim.
    void claimsCompareFilesNotSpellings_data()
    {
        // These are only strings: the folders and links they name are built by the test itself,
        // anew for each row.
        QTest::addColumn<QString>("claimed");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<bool>("madeAfter");  // the asked file is written after the claim
        const QString real = Folder() + "/claims/real";
        const QString link = Folder() + "/claims/link";
        QTest::newRow("same path") << real + "/a.wav" << real + "/a.wav" << true << false;
        QTest::newRow("through a linked folder") << real + "/a.wav" << link + "/a.wav" << true << false;
        QTest::newRow("linked folder claimed") << link + "/a.wav" << real + "/a.wav" << true << false;
        QTest::newRow("dot dot") << real + "/a.wav" << link + "/../real/./a.wav" << true << false;
        QTest::newRow("hard link") << real + "/a.wav" << Folder() + "/claims/hard.wav" << true << false;
        QTest::newRow("not made yet") << link + "/new.mp3" << real + "/new.mp3" << true << false;
        QTest::newRow("made after the claim") << real + "/later.mp3" << link + "/later.mp3" << true << true;
        // Neither spelling exists on disk in this row or the next, yet they count as one claim,
        // for a file name as well as for a folder still to be made.
        QTest::newRow("a name that differs in case")
            << real + "/Song.mp3" << link + "/SONG.mp3" << true << false;
        QTest::newRow("a new folder that differs in case")
            << real + "/ABBA/x.mp3" << real + "/Abba/x.mp3" << true << false;
        // The last two rows expect false, so that a Holds which said yes to everything would fail.
        QTest::newRow("another name") << real + "/a.wav" << link + "/b.wav" << false << false;
        QTest::newRow("another file of the same name")
            << real + "/a.wav" << Folder() + "/claims/a.wav" << false << false;
    }
    void claimsCompareFilesNotSpellings()
    {
        QFETCH(QString, claimed);
        QFETCH(QString, asked);
        QFETCH(bool, holds);
        QFETCH(bool, madeAfter);
        const QString root = Folder() + "/claims";
        // The link from the row before would stop QFile::link, and its later.mp3 would exist
        // before the claim is made.
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root + "/real"));
        QVERIFY(QFile::link(root + "/real", root + "/link"));
        QVERIFY(WriteBytes(root + "/real/a.wav", "a"));
        QVERIFY(WriteBytes(root + "/real/b.wav", "b"));
        QVERIFY(WriteBytes(root + "/a.wav", "elsewhere"));
        QCOMPARE(::link(QFile::encodeName(root + "/real/a.wav").constData(),
                        QFile::encodeName(root + "/hard.wav").constData()),
                 0);
        ClaimedFiles files;
        files.Claim(claimed);
        // At the time of the claim there was no file to compare with, so the claim must still be
        // recognised once one has appeared, here through the linked folder.
        if (madeAfter)
            QVERIFY(WriteBytes(asked, "made by a worker"));
        QCOMPARE(files.Holds(asked), holds);
    }
};

WENDRAKE_THREADED_TEST(OutputSafetyTest)
#include "output_safety_test.moc"
