// CUE sheets: cut points at INDEX 01 with the pregap ending the track before, tags from the
// sheet, sheets refused with their reason, and tracks cut sample-exact from their image.
#include "core/tags/cue_sheet.h"
#include "core/convert/transcoder.h"
#include "core/audio/audio_source_reader.h"
#include "support/audio.h"
#include "support/flac_writer.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <thread>

using namespace test;

namespace {

// An empty name gives the folder itself, which is how initTestCase creates it before the tests
// write files there.
QString Path(const QString& name)
{
    return TestHome() + "/cue/" + name;
}

// Times are mm:ss:ff with 75 frames to the second, so 00:03:10 is 3 * 75 + 10 = 235 CD frames. The
// last track starts at about 6.4 seconds, so an image cut by this sheet has to be longer than
// that; the tests write 9 seconds.
const QByteArray kSheet = "REM GENRE Rock\n"
                          "REM DATE 1999\n"
                          "REM DISCNUMBER 2\n"
                          "PERFORMER \"The Band\"\n"
                          "TITLE \"Sheet Album\"\n"
                          "FILE \"image.flac\" WAVE\n"
                          "  TRACK 01 AUDIO\n"
                          "    TITLE \"Opening\"\n"
                          "    PERFORMER \"Singer A\"\n"
                          "    ISRC USRC17607839\n"
                          "    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n"
                          "    TITLE \"Middle\"\n"
                          "    SONGWRITER \"Writer B\"\n"
                          "    INDEX 00 00:02:70\n"
                          "    INDEX 01 00:03:10\n"
                          "  TRACK 03 AUDIO\n"
                          "    TITLE \"Closing\"\n"
                          "    INDEX 01 00:06:33\n";

// Returns the interleaved samples of all channels. A file that does not open and a read that fails
// midway both give an empty vector, so callers have to check for that before they trust a
// comparison.
std::vector<int32_t> ReadAll(const QString& path)
{
    platform::AudioSourceReader reader;
    std::vector<int32_t> all;
    if (!reader.Open(path))
        return all;
    std::vector<int32_t> chunk(4096 * size_t(reader.Channels()));
    // ReadFrames returns 0 at the end, which stops the loop. A negative count is an error and,
    // being non-zero, enters the body, where it has to be caught before it is used as a length.
    while (const int64_t n = reader.ReadFrames(chunk.data(), 4096)) {
        if (n < 0)
            return {};
        all.insert(all.end(), chunk.begin(), chunk.begin() + n * reader.Channels());
    }
    return all;
}

// What this process writes on standard error while the object lives.
class CapturedStandardError {
public:
    // Redirects descriptor 2 itself, so that text printed by C libraries is caught too. What
    // stderr still buffers is flushed first, or it would land in the capture, and the old
    // descriptor is saved before dup2 replaces it.
    CapturedStandardError()
    {
        if (m_file.open()) {
            std::fflush(stderr);
            m_saved = dup(2);
            dup2(m_file.handle(), 2);
        }
    }
    // Puts standard error back when a test returns before calling Text, as a failing QTest macro
    // makes it do.
    ~CapturedStandardError() { Restore(); }
    // Ends the capture: output after this call goes to the real standard error again, including
    // the message of a comparison that fails on the returned text.
    QByteArray Text()
    {
        Restore();
        // The redirected writes went through a duplicate of this file's descriptor and moved the
        // offset both share, so reading has to start over from 0.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    // May run twice, from Text and then from the destructor; the second call finds m_saved at -1
    // and does nothing. The flush has to come before dup2, or text still buffered would escape to
    // the real standard error and be missing from the capture.
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    // The saved copy of the real standard error, or -1 while nothing is redirected, which is also
    // the case when the temporary file could not be opened.
    int m_saved = -1;
};

// The shortest track that can be read, but without a FILE. Tests put a FILE line in front of it,
// or use it bare as the track that names no file.
const QByteArray kTrack = " TRACK 01 AUDIO\n  INDEX 01 00:00:00\n";

}  // namespace

// Tests of ParseCueSheet work on text alone and name files under a made-up /music folder. Those
// that go through ReadCueSheet or decode audio write real files in the folder of Path, which they
// share, so a name reused by two tests would be overwritten.
class CueSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(QDir().mkpath(Path({}))); }

    void tracksAreCutAtIndex01WithThePregapBefore()
    {
        // Nothing exists at /music/image.flac: parsing joins the folder and the name without
        // looking for the file. A missing file is refused by ReadCueSheet, as a later test checks.
        const auto tracks = ParseCueSheet(kSheet, QStringLiteral("/music"));
        QVERIFY2(tracks.Ok(), qPrintable(tracks.Reason()));
        QCOMPARE(int(tracks->size()), 3);
        const std::vector<CueTrack>& t = *tracks;
        QCOMPARE(t[0].file, QStringLiteral("/music/image.flac"));
        QCOMPARE(t[0].start, int64_t(0));
        QCOMPARE(t[0].end, int64_t(3 * 75 + 10));  // past track 2's INDEX 00 at 00:02:70
        QCOMPARE(t[1].start, int64_t(3 * 75 + 10));
        QCOMPARE(t[1].end, int64_t(6 * 75 + 33));
        QCOMPARE(t[2].start, int64_t(6 * 75 + 33));
        // -1 stands for the end of the file, as the sheet alone does not tell how long the image
        // is.
        QCOMPARE(t[2].end, int64_t(-1));
    }

    // A FILE between a track's INDEX 00 and its INDEX 01 (a pregap kept at the end of the file
    // before) starts the file that track and the tracks after it are cut from.
    void eachTrackIsCutFromTheFileOfItsIndex01_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QStringList>("cuts");  // "file start end" a track, in CD frames
        // Track 1 runs to the end of a.wav because track 2's INDEX 01 lies in b.wav. Track 2 ends
        // where track 3 starts in the same file, at 00:02:00 or 2 * 75 = 150 CD frames.
        QTest::newRow("a track after the FILE starts within it")
            << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
                          "  INDEX 00 00:03:00\nFILE \"b.wav\" WAVE\n  INDEX 01 00:00:00\n TRACK 03 AUDIO\n"
                          "  INDEX 01 00:02:00\n")
            << QStringList{"a.wav 0 -1", "b.wav 0 150", "b.wav 150 -1"};
        QTest::newRow("a file a track")
            << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
                          "  INDEX 00 00:03:00\nFILE \"b.wav\" WAVE\n  INDEX 01 00:00:00\n TRACK 03 AUDIO\n"
                          "  INDEX 00 00:03:00\nFILE \"c.wav\" WAVE\n  INDEX 01 00:00:00\n")
            << QStringList{"a.wav 0 -1", "b.wav 0 -1", "c.wav 0 -1"};
        // Track 2 already has its INDEX 01 when c.wav is named, so it stays with b.wav and the new
        // FILE applies from track 3 on.
        QTest::newRow("a FILE for the next track after a track's own")
            << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
                          "  INDEX 00 00:03:00\nFILE \"b.wav\" WAVE\n  INDEX 01 00:00:00\nFILE \"c.wav\" WAVE\n"
                          " TRACK 03 AUDIO\n  INDEX 01 00:00:00\n")
            << QStringList{"a.wav 0 -1", "b.wav 0 -1", "c.wav 0 -1"};
    }
    void eachTrackIsCutFromTheFileOfItsIndex01()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QStringList, cuts);
        const auto tracks = ParseCueSheet(sheet, QStringLiteral("/music"));
        QVERIFY2(tracks.Ok(), qPrintable(tracks.Reason()));
        QStringList found;
        for (const CueTrack& track : *tracks)
            found << QStringLiteral("%1 %2 %3").arg(QFileInfo(track.file).fileName()).arg(track.start).arg(track.end);
        QCOMPARE(found, cuts);
    }

    void tagsComeFromTheSheet_data()
    {
        // An index into the parsed tracks, counted from 0: the row with 2 looks at TRACK 03 and so
        // expects the number 3/3.
        QTest::addColumn<int>("track");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("the track's title") << 1 << "TITLE" << "Middle";
        QTest::newRow("the track's performer") << 0 << "ARTIST" << "Singer A";
        QTest::newRow("the album's performer where the track names none") << 1 << "ARTIST" << "The Band";
        QTest::newRow("the album artist") << 0 << "ALBUMARTIST" << "The Band";
        QTest::newRow("the songwriter") << 1 << "COMPOSER" << "Writer B";
        QTest::newRow("the album from the sheet's title") << 2 << "ALBUM" << "Sheet Album";
        QTest::newRow("REM DATE") << 2 << "DATE" << "1999";
        QTest::newRow("REM GENRE") << 0 << "GENRE" << "Rock";
        QTest::newRow("REM DISCNUMBER") << 1 << "DISCNUMBER" << "2";
        QTest::newRow("ISRC") << 0 << "ISRC" << "USRC17607839";
        QTest::newRow("no ISRC where the track has none") << 1 << "ISRC" << "";
        QTest::newRow("number and total") << 2 << "TRACKNUMBER" << "3/3";
    }
    void tagsComeFromTheSheet()
    {
        QFETCH(int, track);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const auto tracks = ParseCueSheet(kSheet, QStringLiteral("/music"));
        QVERIFY(tracks.Ok());
        // A key the track does not have gives an empty list, which joins to the empty string the
        // row without an ISRC expects.
        QCOMPARE((*tracks)[size_t(track)].tags.value(key).join(" / "), value);
    }

    void aLatin1SheetReadsAsLatin1()
    {
        // These bytes are not valid UTF-8: e9 is followed by a plain dot, and c7 by e0, which is
        // no continuation byte. Read as Latin-1 they are é, Ç and à.
        const auto tracks =
            ParseCueSheet("FILE \"caf\xe9.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"\xc7\xe0\"\n    INDEX 01 00:00:00\n", "/m");
        QVERIFY(tracks.Ok());
        QCOMPARE((*tracks)[0].file, QStringLiteral("/m/café.wav"));
        QCOMPARE((*tracks)[0].tags.value("TITLE").value(0), QStringLiteral("Çà"));
    }

    void sheetsAreRefusedWithTheirReason_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("reason");
        // The rows naming a.wav expect a fault of the sheet although no such file is written here,
        // so those faults have to be reported ahead of a missing file.
        QTest::newRow("no track") << QByteArray("TITLE \"x\"\nFILE \"a.wav\" WAVE\n") << "the sheet names no track";
        QTest::newRow("a text that is no sheet") << QByteArray("Dear diary,\ntoday I ripped a CD.\n")
                                                 << "the sheet names no track";
        QTest::newRow("a track before any FILE") << QByteArray(kTrack) << "track 1 names no FILE";
        QTest::newRow("a track without INDEX 01")
            << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 00 00:00:00\n TRACK 02 AUDIO\n")
            << "track 1 has no INDEX 01";
        // Seconds stop at 59, so 61 makes the time invalid. The line in the message is counted
        // from 1, the FILE line being the first.
        QTest::newRow("an INDEX that is no time")
            << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:61:00\n")
            << "line 3 of the sheet: an INDEX needs a number and a time mm:ss:ff";
        QTest::newRow("a TRACK without its mode") << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01\n  INDEX 01 00:00:00\n")
                                                  << "line 2 of the sheet: a TRACK needs its number and a mode such as AUDIO";
        // Track 1 would be cut from 375 to 150 CD frames, a negative length. The order matters
        // within one file only: in the earlier test a track starts at 0 again after a new FILE.
        QTest::newRow("backwards") << QByteArray("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:05:00\n"
                                                 " TRACK 02 AUDIO\n  INDEX 01 00:02:00\n")
                                   << "track 2 starts at or before track 1 (INDEX 01)";
        QTest::newRow("a missing file") << QByteArray("FILE \"gone.flac\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n")
                                        << "the file it names, " + Path("gone.flac") + ", is missing";
        // short.wav lasts one second, 75 CD frames, and track 2 would start at frame 150.
        QTest::newRow("a cut past the end")
            << QByteArray("FILE \"short.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                          " TRACK 02 AUDIO\n  INDEX 01 00:02:00\n")
            << "track 2 is cut at 00:02:00, past the end of " + Path("short.wav") + " at 00:01:00";
    }
    void sheetsAreRefusedWithTheirReason()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, reason);
        QVERIFY(WriteBytes(Path("short.wav"), MakeWav(Tone(440, 44100, 2, 1.0))));
        QVERIFY(WriteBytes(Path("refused.cue"), sheet));
        // Goes through a real file, because the last two rows depend on what lies beside the
        // sheet: gone.flac is missing and short.wav is too short.
        const auto tracks = ReadCueSheet(Path("refused.cue"));
        QVERIFY(!tracks.Ok());
        QCOMPARE(tracks.Reason(), reason);
    }

    void aFlacCarryingItsSheetListsAsItsTracks_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<int>("tracks");  // -1: not split
        QTest::newRow("three tracks, cut from the file itself") << kSheet << 3;
        QTest::newRow("a single rip's sheet of one track: not split")
            << QByteArray("FILE \"x.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n") << -1;
        QTest::newRow("none") << QByteArray() << -1;
    }
    void aFlacCarryingItsSheetListsAsItsTracks()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(int, tracks);
        FlacFormat format;
        if (!sheet.isEmpty())
            format.comments = {{"CUESHEET", sheet}, {"TITLE", "Whole image"}};
        const QString flac = Path("embedded.flac");
        // Nine seconds of stereo at 44100 Hz, long enough for the last cut of kSheet. The samples
        // are one constant value, since this test looks at the list of tracks and not at the
        // sound.
        QVERIFY(WriteFlac(flac, std::vector<int32_t>(size_t(9 * 44100 * 2), 5), format));
        const auto found = EmbeddedCueSheet(flac);
        // No value means the file is not to be split, which is different from a sheet that was
        // found and refused; that one has a value whose Ok is false, hence the check below.
        QCOMPARE(found.has_value(), tracks > 0);
        if (!found)
            return;
        QVERIFY2(found->Ok(), qPrintable(found->Reason()));
        QCOMPARE(int((*found)->size()), tracks);
        for (const CueTrack& track : **found)
            QCOMPARE(track.file, flac);  // not the image the sheet was written for
        QCOMPARE((**found)[1].tags.value("TITLE").value(0), QStringLiteral("Middle"));
    }

    // libcue prints every line it cannot parse on standard error, and its lexer every character
    // it does not know: none of that reaches the user's terminal, whatever the sheet holds.
    void nothingReachesStandardError_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<bool>("read");
        QTest::newRow("an unknown command") << "FILE \"a.wav\" WAVE\nFROBNICATE 3\n" + kTrack << true;
        QTest::newRow("keywords in lower case") << QByteArray("file \"a.wav\" wave\n track 01 audio\n  index 01 00:00:00\n") << true;
        QTest::newRow("a title without quotes") << "TITLE Two Words\nFILE a.wav WAVE\n" + kTrack << true;
        QTest::newRow("a REM of many words") << "REM GENRE Rock and Roll\nREM COMMENT \"ExactAudioCopy\"\nFILE a.wav WAVE\n" + kTrack << true;
        QTest::newRow("two FILEs for one track") << "FILE \"a.wav\" WAVE\nFILE \"b.wav\" WAVE\n" + kTrack << true;
        // The backslash must not escape the closing quote. If the title ran on into the next line,
        // the FILE would be lost and the sheet refused.
        QTest::newRow("a value ending in a backslash") << "TITLE \"back\\\"\nFILE \"a.wav\" WAVE\n" + kTrack << true;
        QTest::newRow("a track without statements") << QByteArray("FILE a.wav WAVE\nTRACK 01 AUDIO\nTRACK 02 AUDIO\n") << false;
        QTest::newRow("a track before any FILE") << kTrack << false;
        QTest::newRow("binary garbage") << QByteArray("\x01\x02\xff@@@ TRACK ~~~\n\x7f") << false;
        QTest::newRow("a FILE with no name") << "FILE\n" + kTrack << false;
        // An unclosed quote has to stop at the line's end: the sheet can be read only if the FILE
        // on the next line is still seen.
        QTest::newRow("an endless quote") << "TITLE \"open\nFILE \"a.wav\" WAVE\n" + kTrack << true;
        QTest::newRow("a title of 5000 characters") << "TITLE \"" + QByteArray(5000, 'x') + "\"\nFILE a.wav WAVE\n" + kTrack << true;
    }
    void nothingReachesStandardError()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(bool, read);
        CapturedStandardError captured;
        const auto tracks = ParseCueSheet(sheet, QStringLiteral("/music"));
        // Text puts standard error back before QCOMPARE reports anything, so a failure message is
        // shown rather than captured.
        QCOMPARE(captured.Text(), QByteArray());
        QVERIFY2(tracks.Ok() == read, qPrintable(tracks.Reason()));
        // A refusal has to be worded in the sheet's terms, without passing on the name of the
        // parser behind it.
        if (!read)
            QVERIFY(!tracks.Reason().contains(QLatin1String("libcue")));
    }

    // What libcue would have read wrongly or not at all, read as the sheet means it.
    void sheetsAreReadAsTheyMeanIt_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("a title without quotes, to the line's end")
            << QByteArray("FILE a.wav WAVE\n TRACK 01 AUDIO\n  TITLE Two Words\n  INDEX 01 00:00:00\n") << "TITLE" << "Two Words";
        QTest::newRow("keywords in lower case") << QByteArray("file \"a.wav\" wave\n track 01 audio\n  title \"Low\"\n  index 01 00:00:00\n")
                                                << "TITLE" << "Low";
        // Only the outer pair of quotes delimits the title; the inner ones belong to it, so the
        // value ends in a quote of its own.
        QTest::newRow("a title holding double quotes") << QByteArray("FILE a.wav WAVE\n TRACK 01 AUDIO\n  TITLE \"Say \"Hi\"\"\n  INDEX 01 00:00:00\n")
                                                       << "TITLE" << "Say \"Hi\"";
        QTest::newRow("tabs between words") << QByteArray("FILE\t\"a.wav\"\tWAVE\n\tTRACK\t01\tAUDIO\n\t\tPERFORMER\t\"Tab\"\n\t\tINDEX\t01\t00:00:00\n")
                                            << "ARTIST" << "Tab";
        QTest::newRow("lines ending in a carriage return only")
            << QByteArray("FILE \"a.wav\" WAVE\r TRACK 01 AUDIO\r  TITLE \"Mac\"\r  INDEX 01 00:00:00\r") << "TITLE" << "Mac";
        QTest::newRow("the later of two FILEs") << "FILE \"a.wav\" WAVE\nFILE \"b.wav\" WAVE\n" + kTrack << "FILE" << "/music/b.wav";
        QTest::newRow("a FILE of an unknown type") << "FILE \"a b.ogg\" OGG\n" + kTrack << "FILE" << "/music/a b.ogg";
        // The last word is the type and all before it the name, so a name with spaces survives
        // without quotes.
        QTest::newRow("a FILE without quotes") << "FILE a b.wav WAVE\n" + kTrack << "FILE" << "/music/a b.wav";
        QTest::newRow("an INDEX with a remark after its time")
            << QByteArray("FILE a.wav WAVE\n TRACK 01 AUDIO\n  TITLE \"One\"\n  INDEX 01 00:00:00 ; start\n") << "TITLE" << "One";
        // The title is 2500 single-byte and 2500 two-byte characters, 7500 bytes in all; the tag
        // keeps its first 1000 characters, which are all x.
        QTest::newRow("a title of 5000 characters, cut whole")
            << "FILE a.wav WAVE\n TRACK 01 AUDIO\n  TITLE \"" + QByteArray(2500, 'x') + QByteArray(2500, 'y').replace("y", "\xc3\xa9")
                   + "\"\n  INDEX 01 00:00:00\n"
            << "TITLE" << QString(1000, u'x');
    }
    void sheetsAreReadAsTheyMeanIt()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const auto tracks = ParseCueSheet(sheet, QStringLiteral("/music"));
        QVERIFY2(tracks.Ok(), qPrintable(tracks.Reason()));
        const CueTrack& track = tracks->front();
        // FILE is no tag but this table's way of asking for the track's file.
        QCOMPARE(key == "FILE" ? track.file : track.tags.value(key).join(" / "), value);
    }

    // libcue's parser keeps its state in globals; sheets parsed at once on several threads each
    // come back whole.
    void sheetsParsedAtOnceComeBackWhole()
    {
        // Builds a sheet with its own image number in front of the shared tracks, cutting off
        // kSheet's header together with its FILE. If two parses mixed their state, a track would
        // come back with another thread's file or a wrong count.
        const auto parse = [](int n) {
            const QByteArray sheet = "FILE \"image" + QByteArray::number(n) + ".flac\" WAVE\n" + kSheet.mid(kSheet.indexOf("  TRACK"));
            const auto tracks = ParseCueSheet(sheet, QStringLiteral("/music"));
            return tracks.Ok() && tracks->size() == 3 && tracks->back().file == QStringLiteral("/music/image%1.flac").arg(n)
                   && tracks->back().tags.value("TITLE").value(0) == QLatin1String("Closing");
        };
        // A char apiece and not vector<bool>, whose elements share bytes: threads writing
        // neighbouring flags there would race.
        std::vector<char> whole(8, 1);  // each thread writes its own
        {
            // The jthreads join when this block ends, so the flags are read below only after the
            // last write.
            std::vector<std::jthread> threads;
            for (int n = 0; n < 8; ++n)
                threads.emplace_back([&parse, &whole, n] {
                    // parse stands first so that it runs in all 50 rounds even after a failure,
                    // which keeps up the contention; the flag, once 0, stays 0.
                    for (int i = 0; i < 50; ++i)
                        whole[size_t(n)] = char(parse(n) && whole[size_t(n)]);
                });
        }
        for (int n = 0; n < 8; ++n)
            QVERIFY2(whole[size_t(n)], qPrintable(QString::number(n)));
    }

    // A track is sought to in its image, not decoded from the image's start; every kind of
    // image gives the same samples so as when read through from its start.
    void aTrackIsTheImagesPartSampleForSample_data()
    {
        // A SoundFileKind, or -1 for the WAV, which MakeWav writes instead of WriteSoundFile.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("tolerance");  // of a lossy decoder settling after a seek
        QTest::newRow("WAV") << -1 << "part.wav" << 0.0;
        QTest::newRow("AIFF") << int(SoundFileKind::Aiff) << "part.aiff" << 0.0;
        QTest::newRow("FLAC") << int(SoundFileKind::Flac16) << "part.flac" << 0.0;
        QTest::newRow("FLAC of 24 bits") << int(SoundFileKind::Flac24) << "part24.flac" << 0.0;
        QTest::newRow("Ogg Vorbis") << int(SoundFileKind::OggVorbis) << "part.ogg" << 0.0;
        QTest::newRow("Opus") << int(SoundFileKind::OggOpus) << "part.opus" << 1e-3;
    }
    void aTrackIsTheImagesPartSampleForSample()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(double, tolerance);
        Pcm pcm = Bursts(3.0);
        // Changes the stated rate only. The samples stay as they are, so the frame numbers used
        // below keep their meaning.
        if (kind == int(SoundFileKind::OggOpus))
            pcm.rate = 48000;  // the only rate Opus is written at
        const QString path = Path(name);
        QVERIFY(kind < 0 ? WriteBytes(path, MakeWav(pcm)) : WriteSoundFile(path, pcm, SoundFileKind(kind)));
        // An end of 0 reads the whole file without a limit. Failure to open, to limit or to read
        // gives an empty vector, which the size checks below turn into a test failure.
        const auto readFloats = [&](int64_t first, int64_t end) {
            platform::AudioSourceReader reader;
            std::vector<float> all;
            if (!reader.Open(path) || (end != 0 && !reader.Limit(first, end)))
                return all;
            std::vector<float> chunk(1000 * size_t(reader.Channels()));
            while (const int64_t n = reader.ReadFrames(chunk.data(), 1000)) {
                if (n < 0)
                    return std::vector<float>{};
                all.insert(all.end(), chunk.begin(), chunk.begin() + n * reader.Channels());
            }
            return all;
        };
        const std::vector<float> whole = readFloats(0, 0);
        // More than 200000 samples in stereo means at least 100001 frames, just enough to reach
        // the end of the part cut below.
        QVERIFY(whole.size() > 2 * 100000);
        const int64_t first = 77777;  // inside a FLAC frame and an Opus packet
        const int64_t end = 100001;
        const std::vector<float> part = readFloats(first, end);
        // 100001 - 77777 = 22224 frames, so 44448 samples; the end frame itself is not included.
        QCOMPARE(int64_t(part.size()), (end - first) * 2);
        double worst = 0;
        for (size_t i = 0; i < part.size(); ++i)
            worst = std::max(worst, double(std::abs(part[i] - whole[size_t(first) * 2 + i])));
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
    }

    // A track after a damaged frame of its image is cut all the same: only its own part is
    // decoded.
    void aTrackAfterDamageInItsImageIsStillCut()
    {
        // A ramp from -30000 to 29999, within 16 bits, with the channels 1000 apart modulo the
        // ramp, so that a shift in time or swapped channels changes the values.
        std::vector<int32_t> samples;
        for (int i = 0; i < 9 * 44100; ++i)
            for (int c = 0; c < 2; ++c)
                samples.push_back((i * 37 + c * 1000) % 60000 - 30000);
        const QString image = Path("damaged.flac");
        QVERIFY(WriteFlac(image, samples, FlacFormat{}));
        QByteArray bytes = ReadBytes(image);
        // The offset of the first audio frame, found as the file's size less that of its frames.
        // The damage has to lie beyond it, or the header would break and Open could fail.
        const qsizetype audio = bytes.size() - AudioFramesOf(bytes).size();
        for (qsizetype i = 0; i < 64; ++i)  // about half a second in
            bytes[audio + bytes.size() / 18 + i] = char(~bytes[audio + bytes.size() / 18 + i]);
        QVERIFY(WriteBytes(image, bytes));
        platform::AudioSourceReader reader;
        QVERIFY(reader.Open(image));
        // Starts at second 6 and, with -1, runs to the image's end: 3 seconds, well clear of the
        // damage.
        QVERIFY(reader.Limit(6 * 44100, -1));
        std::vector<int32_t> part(size_t(3 * 44100 * 2));
        QCOMPARE(reader.ReadFrames(part.data(), 3 * 44100), int64_t(3 * 44100));
        // The reader returns 16-bit samples in the upper half of 32 bits, so the originals are
        // shifted before they are compared.
        QCOMPARE(part[0], samples[size_t(6 * 44100 * 2)] << 16);
        QCOMPARE(part.back(), samples.back() << 16);
        // Read through from its start, the image stops at the damage.
        platform::AudioSourceReader through;
        QVERIFY(through.Open(image));
        std::vector<int32_t> chunk(size_t(44100 * 2));
        int64_t n = 0;
        // The empty body is intended: the loop decodes until ReadFrames returns 0 at the end or a
        // negative error, and the check below requires the error.
        while ((n = through.ReadFrames(chunk.data(), 44100)) > 0) {
        }
        QCOMPARE(n, int64_t(-1));
    }

    void tracksJoinIntoTheImageSampleForSample()
    {
        std::vector<int32_t> samples;
        for (int i = 0; i < 9 * 44100; ++i)
            for (int c = 0; c < 2; ++c)
                samples.push_back((i * 37 + c * 1000) % 60000 - 30000);
        // The image has to exist before the sheet is read, since ReadCueSheet looks beside the
        // sheet for the file it names.
        QVERIFY(WriteFlac(Path("image.flac"), samples, FlacFormat{}));
        QVERIFY(WriteBytes(Path("album.cue"), kSheet));
        const auto tracks = ReadCueSheet(Path("album.cue"));
        QVERIFY2(tracks.Ok(), qPrintable(tracks.Reason()));
        std::vector<int32_t> joined;
        for (const CueTrack& track : *tracks) {
            Transcoder transcoder([](int) {});
            // Takes a pointer, so the track has to outlive the conversion; it belongs to tracks,
            // which lives past this loop.
            transcoder.SetTrack(&track);
            const QString target = Path(QStringLiteral("track%1.flac").arg(track.number));
            const RunResult run = transcoder.Convert(Path("image.flac"), target, Conversion::ToFlac, {});
            QVERIFY2(run.Ok(), qPrintable(run.Reason()));
            const std::vector<int32_t> part = ReadAll(target);
            // ReadAll hides its errors in an empty result, so an unreadable track is reported here
            // and not as a difference in length later.
            QVERIFY(!part.empty());
            joined.insert(joined.end(), part.begin(), part.end());
        }
        // At 44100 Hz a CD frame is 588 samples a channel, so the cuts fall at 235 * 588 = 138180
        // and 483 * 588 = 284004. The parts of 138180, 145824 and 112896 frames add up to 396900,
        // the whole 9 seconds; a frame lost or doubled at a cut would show in the size.
        QCOMPARE(joined.size(), samples.size());
        // Compared with the image as the reader returns it, because samples holds the unshifted
        // 16-bit values.
        QVERIFY(joined == ReadAll(Path("image.flac")));
    }
};

WENDRAKE_THREADED_TEST(CueSheetTest)
#include "cue_sheet_test.moc"
