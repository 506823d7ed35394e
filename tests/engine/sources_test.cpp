// Sources beyond WAV: FLAC, AIFF, Ogg Vorbis and Opus become MP3s of the right length and
// channels; rates an MP3 cannot carry are resampled and more than two channels mixed down, and
// the log says so; targets are named by dropping the last extension.
#include "core/io/log.h"
#include "core/batch/source_search.h"
#include "core/convert/target_check.h"
#include "core/batch/targets.h"
#include "core/convert/transcoder.h"
#include "core/io/file.h"
#include "core/audio/ogg_chain.h"
#include "core/audio/audio_source_reader.h"
#include "support/audio.h"
#include "support/flac_writer.h"
#include "support/folder_chain.h"
#include "support/test_main.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace test;

// Each conversion test writes a source file under the test home, runs Transcoder on it, then
// decodes the MP3 and compares its rate, channels, length, peak or dominant frequency with what
// went in. The search tests build small folder trees instead and compare the paths SearchSources
// finds and the problems it reports. A slot ending in _data fills the rows that the slot of the
// same name fetches, and this declaration lets a SoundFileKind be a column of such a row. Log
// messages are checked only in the part of the log written after a size noted before the run.
Q_DECLARE_METATYPE(test::SoundFileKind)

namespace {

// Names a file in the one folder shared by these tests. initTestCase must have made that folder
// before anything is written there.
QString Path(const QString& name)
{
    return TestHome() + "/sources/" + name;
}

// Returns the whole log, earlier tests included. Callers keep its size before a run and search
// from that offset with mid(before), so a message left by an earlier test or row cannot satisfy
// the check.
QByteArray LogText()
{
    return ReadBytes(LogPath());
}

// Every frame of a source as the program's reader delivers it, as floats.
std::vector<float> ReadAll(const QString& path, int& rate, int& channels)
{
    platform::AudioSourceReader reader;
    // When the file cannot be opened, rate and channels keep the values the caller gave them, so
    // callers set them to 0 first and compare them afterwards.
    if (!reader.Open(path))
        return {};
    rate = reader.SampleRate();
    channels = reader.Channels();
    std::vector<float> all;
    // ReadFrames counts frames, not samples, so the buffer needs room for 4096 frames of all
    // channels: 8192 floats for stereo.
    std::vector<float> chunk(size_t(4096 * channels));
    // Only the n * channels samples just delivered are appended, since the last chunk may be
    // partly filled with older data. A count of zero or less ends the loop, and what was read so
    // far is returned.
    for (int64_t n; (n = reader.ReadFrames(chunk.data(), 4096)) > 0;)
        all.insert(all.end(), chunk.begin(), chunk.begin() + n * channels);
    return all;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once per row. The tests share a folder but use file names of their own, so none relies on what
// another left behind; keep new names distinct as well.
class SourcesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the other slots. The folder has to exist for the files they
    // write, and the log has to be started before LogText is used to measure it.
    void initTestCase()
    {
        QDir().mkpath(TestHome() + "/sources");
        InitLog();
    }

    void eachKindBecomesAnMp3_data()
    {
        QTest::addColumn<SoundFileKind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("flac 16") << SoundFileKind::Flac16 << "a.flac" << 44100 << 2;
        // The upper-case extension is deliberate: the rest of the row must work just as it does
        // for a lower-case one.
        QTest::newRow("flac 24 mono") << SoundFileKind::Flac24 << "b.FLAC" << 44100 << 1;
        // 22050 Hz is a rate MP3 can carry, so it must come out unchanged rather than raised to
        // 44100.
        QTest::newRow("aiff") << SoundFileKind::Aiff << "c.aiff" << 22050 << 2;
        QTest::newRow("ogg vorbis") << SoundFileKind::OggVorbis << "d.ogg" << 44100 << 2;
        QTest::newRow("opus") << SoundFileKind::OggOpus << "e.opus" << 48000 << 2;
    }
    void eachKindBecomesAnMp3()
    {
        QFETCH(SoundFileKind, kind);
        QFETCH(QString, name);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QVERIFY(WriteSoundFile(Path(name), Tone(440, rate, channels, 1.5), kind));
        // TargetName is given a bare file name here and returns one, so Path puts the target
        // beside its source.
        const QString target = Path(TargetName(name, Conversion::ToMp3));
        QCOMPARE(QFileInfo(target).fileName(), QFileInfo(name).completeBaseName() + ".mp3");
        Transcoder transcoder([](int) {});
        const RunResult run = transcoder.EncodeToMp3(Path(name), target, PlainEncoderSettings());
        QVERIFY2(run, qPrintable(run.Reason()));
        const Pcm mp3 = DecodeMp3(target);
        QCOMPARE(mp3.rate, rate);
        QCOMPARE(mp3.channels, channels);
        // The length may differ by up to 0.1 s, 4410 frames at 44100 Hz, because MP3 holds whole
        // frames and the encoder adds delay and padding.
        QVERIFY2(std::abs(double(mp3.Frames()) / rate - 1.5) < 0.1,
                 qPrintable(QString::number(mp3.Frames())));
        // The pitch shows what rate and length alone may miss. Samples taken at 44100 Hz but
        // labelled 48000 would move a 440 Hz tone to about 479 Hz, outside the 10 Hz allowed.
        QVERIFY(std::abs(DominantFrequency(mp3) - 440) < 10);
    }

    void rateAnMp3CannotCarryIsResampled()
    {
        QVERIFY(WriteSoundFile(Path("hi.flac"), Tone(1000, 96000, 2, 1.0), SoundFileKind::Flac24));
        const qsizetype before = LogText().size();
        Transcoder transcoder([](int) {});
        QVERIFY(transcoder.EncodeToMp3(Path("hi.flac"), Path("hi.mp3"), PlainEncoderSettings()));
        const Pcm mp3 = DecodeMp3(Path("hi.mp3"));
        QCOMPARE(mp3.rate, 48000);
        // Had the samples been relabelled instead of resampled, 96000 frames at 48000 Hz would
        // last 2 s and the tone would drop to 500 Hz. This check and the next both catch that.
        QVERIFY(std::abs(double(mp3.Frames()) / 48000 - 1.0) < 0.1);
        QVERIFY(std::abs(DominantFrequency(mp3) - 1000) < 20);
        QVERIFY(LogText().mid(before).contains("is resampled to 48000 Hz (from 96000 Hz)"));
    }

    // A 5.1 file: the front left channel reaches the left side only, the right side stays quiet.
    void moreThanTwoChannelsAreMixedDown()
    {
        const Pcm tone = Tone(440, 44100, 1, 1.0);
        Pcm six;
        six.rate = 44100;
        six.channels = 6;
        // Samples are interleaved, six to a frame, and start out silent. The loop then fills only
        // the first of each six, which is front left in a WAV: frame 2 gets its tone at index 12,
        // while 13 to 17 stay 0.
        six.samples.assign(tone.samples.size() * 6, 0);
        for (size_t i = 0; i < tone.samples.size(); ++i)
            six.samples[i * 6] = tone.samples[i];
        QVERIFY(WriteBytes(Path("six.wav"), MakeWav(six)));
        const qsizetype before = LogText().size();
        Transcoder transcoder([](int) {});
        const RunResult run = transcoder.EncodeToMp3(Path("six.wav"), Path("six.mp3"), PlainEncoderSettings());
        QVERIFY2(run, qPrintable(run.Reason()));
        const Pcm mp3 = DecodeMp3(Path("six.mp3"));
        QCOMPARE(mp3.channels, 2);
        int left = 0;
        int right = 0;
        // Finds the peak of each side: the decoded stereo has left at even indexes and right at
        // odd ones.
        for (int64_t f = 0; f < mp3.Frames(); ++f) {
            left = std::max(left, std::abs(int(mp3.samples[size_t(2 * f)])));
            right = std::max(right, std::abs(int(mp3.samples[size_t(2 * f + 1)])));
        }
        // The first half rules out a silent result, which would otherwise tell nothing about the
        // sides. The right side is held to a tenth of the left rather than to zero because lossy
        // coding may leave traces: a left peak of 8000 allows up to 799 on the right.
        QVERIFY2(left > 3000 && right < left / 10, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        QVERIFY(LogText().mid(before).contains("has 6 channels; they are mixed down to stereo"));
    }

    // Rates below the lowest an MP3 carries are raised to 8000 Hz, as the manual page says.
    void lowRatesAreResampled_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("tone");  // 0: no tone to look for
        // Each tone lies below half its source rate, as it must to exist in the source at all: 500
        // Hz against 2000 here, and 200 Hz against 500 in the 1000 Hz row.
        QTest::newRow("4000 Hz") << 4000 << 500.0;
        QTest::newRow("7999 Hz") << 7999 << 1000.0;
        QTest::newRow("1000 Hz, the lowest taken") << 1000 << 200.0;
    }
    void lowRatesAreResampled()
    {
        QFETCH(int, rate);
        QFETCH(double, tone);
        const double seconds = rate >= 1000 ? 2.0 : 5.0;
        Pcm source = tone > 0 ? Tone(tone, rate, 1, seconds) : Pcm{rate, 1, std::vector<int16_t>(size_t(rate * 5), 4096)};
        QVERIFY(WriteBytes(Path("low.wav"), MakeWav(source)));
        const qsizetype before = LogText().size();
        Transcoder transcoder([](int) {});
        const RunResult run = transcoder.EncodeToMp3(Path("low.wav"), Path("low.mp3"), PlainEncoderSettings());
        QVERIFY2(run, qPrintable(run.Reason()));
        const Pcm mp3 = DecodeMp3(Path("low.mp3"));
        QCOMPARE(mp3.rate, 8000);
        // Without an encoder header the decoder keeps the encoder's delay and padding: up to
        // 0.25 s at this rate.
        const double played = double(mp3.Frames()) / 8000;
        // The lower bound lets at most 0.01 s go missing, 80 frames at 8000 Hz, so a resampler
        // that drops its tail is noticed.
        QVERIFY2(played >= seconds - 0.01 && played < seconds + 0.25, qPrintable(QString::number(played)));
        if (tone > 0) {
            // The allowed error follows the tone at 2 percent: 10 Hz for 500, 20 Hz for 1000 and 4
            // Hz for 200.
            QVERIFY(std::abs(DominantFrequency(mp3) - tone) < tone / 50);
            // Raising the rate must not change the loudness: the peak has to stay between 10500
            // and 13500.
            QVERIFY(std::abs(MaxAmplitude(mp3) - 12000) < 1500);
        }
        QVERIFY(LogText().mid(before).contains(QStringLiteral("is resampled to 8000 Hz (from %1 Hz)").arg(rate).toUtf8()));
        // The target check must also accept a resampled file as a match for its source. Comparing
        // the reason text, not just success, makes a failure print what was wrong.
        QCOMPARE(CheckTarget(Path("low.wav"), Path("low.mp3")).Reason(), QString());
    }

    // A header that claims a rate below 1000 Hz holds no audio: the file is refused with its
    // rate in the reason, and nothing is written (a 1 Hz WAV once became an 8 MB MP3).
    void ratesBelowAThousandAreNotAudio_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate");
        // 4000 samples at 1 Hz claim to last 4000 seconds, more than an hour, from a file of about
        // 8 KB.
        QTest::newRow("WAV at 1 Hz") << MakeWav(Pcm{1, 1, std::vector<int16_t>(4000, 4096)}) << "one.wav" << 1;
        // 999 Hz is the highest whole rate still refused; lowRatesAreResampled covers 1000 Hz, the
        // first one taken.
        QTest::newRow("WAV at 999 Hz") << MakeWav(Pcm{999, 2, std::vector<int16_t>(4000, 4096)}) << "999.wav"
                                       << 999;
        // STREAMINFO's 20-bit rate starts at byte 18; the frames still say 44.1 kHz.
        FlacFormat format;
        const QString flac = Path("streaminfo.flac");
        // The last row cannot be built without this file, so the run ends here instead of going on
        // with an empty array that the byte edits below would index.
        if (!WriteFlac(flac, FlacTone(440, format, 44100, 0.5), format))
            qFatal("cannot write %s", qPrintable(flac));
        QByteArray oneHertz = ReadBytes(flac);
        // The 20 bits are bytes 18 and 19 and the upper half of byte 20. Zero, zero and 0x10
        // therefore read as a rate of 1. The mask keeps the lower half of byte 20, which holds the
        // channel count and the top bit of the sample size, so only the rate changes.
        oneHertz[18] = 0;
        oneHertz[19] = 0;
        oneHertz[20] = char((uchar(oneHertz[20]) & 0x0F) | 0x10);
        QTest::newRow("FLAC whose STREAMINFO says 1 Hz") << oneHertz << "one.flac" << 1;
    }
    void ratesBelowAThousandAreNotAudio()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(int, rate);
        QVERIFY(WriteBytes(Path(name), bytes));
        const QString reason = QStringLiteral("its sample rate of %1 Hz is below 1000 Hz: it is not audio").arg(rate);
        platform::AudioSourceReader reader;
        // The reader is asked directly first, then through Transcoder, so the refusal is shown to
        // come from opening the source and to reach the user with the same wording.
        QVERIFY(!reader.Open(Path(name)));
        QCOMPARE(reader.ErrorText(), reason);
        Transcoder transcoder([](int) {});
        // The extension is added, not replaced: one.wav and one.flac get separate targets, so the
        // check that no MP3 exists looks at a file of this row alone.
        const QString mp3 = Path(name + ".mp3");
        const RunResult run = transcoder.EncodeToMp3(Path(name), mp3, PlainEncoderSettings());
        QVERIFY(!run);
        // The run puts its own words before the reader's reason, so only the end of the text is
        // compared.
        QVERIFY2(run.Reason().endsWith(reason), qPrintable(run.Reason()));
        QVERIFY(!QFile::exists(mp3));
    }

    // An Opus stream made from 16 kHz input decodes at 48 kHz with its pre-skip applied: its
    // first and last samples are those the reference decoder gives.
    void opusFrom16kHzMatchesTheReferenceDecoder()
    {
        // The reference decoder is an outside program looked up on the PATH. Without it the test
        // is skipped, not failed.
        const QString opusdec = QStandardPaths::findExecutable("opusdec");
        if (opusdec.isEmpty())
            QSKIP("opusdec (opus-tools, installed by scripts/setup) is missing");
        QVERIFY(WriteSoundFile(Path("16k.opus"), Tone(440, 16000, 1, 1.0), SoundFileKind::OggOpus));
        QProcess reference;
        // Both sides must be comparable sample by sample: the output is floating point, so nothing
        // is rounded to 16 bits, and dither, which would add noise, is turned off.
        reference.start(opusdec, {"--quiet", "--rate", "48000", "--float", "--no-dither", Path("16k.opus"),
                                  Path("16k-reference.wav")});
        QVERIFY(reference.waitForFinished(120000));  // bounds a hang only
        QCOMPARE(reference.exitCode(), 0);
        int rate = 0, channels = 0, referenceRate = 0, referenceChannels = 0;
        const std::vector<float> ours = ReadAll(Path("16k.opus"), rate, channels);
        const std::vector<float> theirs = ReadAll(Path("16k-reference.wav"), referenceRate, referenceChannels);
        QCOMPARE(rate, 48000);
        QCOMPARE(referenceRate, 48000);
        QCOMPARE(channels, 1);
        // Equal lengths are required before the loop below, which uses one index for both vectors.
        // A pre-skip left unapplied would show up here as extra samples.
        QCOMPARE(ours.size(), theirs.size());
        QVERIFY(std::abs(int64_t(ours.size()) - 48000) < 100);
        // Compares the first and last 480 samples, 10 ms at each end, where a wrong pre-skip or
        // end trim shows. For i = 0 the indexes are 0 and size - 1. The length check above keeps
        // the subtraction from wrapping below zero.
        for (size_t i = 0; i < 480; ++i) {
            for (const size_t at : {i, ours.size() - 1 - i})
                if (std::abs(ours[at] - theirs[at]) > 1e-4f)
                    QFAIL(qPrintable(QStringLiteral("sample %1: %2, opusdec %3").arg(at).arg(ours[at]).arg(theirs[at])));
        }
        Transcoder transcoder([](int) {});
        QVERIFY(transcoder.EncodeToMp3(Path("16k.opus"), Path("16k.mp3"), PlainEncoderSettings()));
        QCOMPARE(DecodeMp3(Path("16k.mp3")).rate, 48000);
    }

    // An Ogg file without its last page plays in players, and converts here.
    void cutOggFileConverts()
    {
        QVERIFY(WriteSoundFile(Path("whole.ogg"), Tone(440, 44100, 2, 4.0), SoundFileKind::OggVorbis));
        const QByteArray whole = ReadBytes(Path("whole.ogg"));
        // Keeps the first 60 percent of the bytes, so the end of the stream is lost. Multiplying
        // before dividing keeps the integer arithmetic exact to the byte.
        QVERIFY(WriteBytes(Path("cut.ogg"), whole.left(whole.size() * 6 / 10)));
        Transcoder transcoder([](int) {});
        const RunResult run = transcoder.EncodeToMp3(Path("cut.ogg"), Path("cut.mp3"), PlainEncoderSettings());
        QVERIFY2(run, qPrintable(run.Reason()));
        const Result<double> decoded = platform::DecodedOggSeconds(Path("cut.ogg"));
        QVERIFY2(decoded, qPrintable(decoded.Reason()));
        // Bytes do not map evenly to time in Vorbis, so the bounds are wide around the expected
        // 2.4 s. Staying below 3.5 s proves that audio really was cut from the 4 s source.
        QVERIFY(*decoded > 1.0 && *decoded < 3.5);
        const Pcm mp3 = DecodeMp3(Path("cut.mp3"));
        // The MP3 is measured against what can be decoded from the cut file, not against the 4 s
        // of the whole one.
        QVERIFY(std::abs(double(mp3.Frames()) / mp3.rate - *decoded) < 0.1);
        QCOMPARE(CheckTarget(Path("cut.ogg"), Path("cut.mp3")).Reason(), QString());
    }

    // Speex in Ogg is named, never an internal error.
    void speexIsNamed()
    {
        // Builds one Ogg page by hand. After the 4-byte mark come 22 zero bytes for version,
        // flags, position, serial, sequence and checksum, then a segment count of 1 and that
        // segment's length of 80. The payload must match that length: 11 characters of Speex
        // header text and 69 zeros.
        QByteArray page("OggS", 4);
        page.append(QByteArray(22, '\0')).append(char(1)).append(char(80));
        page.append("Speex   1.2").append(QByteArray(80 - 11, '\0'));
        QVERIFY(WriteBytes(Path("voice.spx"), page));
        Transcoder transcoder([](int) {});
        const RunResult run = transcoder.EncodeToMp3(Path("voice.spx"), Path("voice.mp3"), PlainEncoderSettings());
        QVERIFY(!run);
        QVERIFY2(run.Reason().startsWith("Cannot read the Speex file " + Path("voice.spx") + ": it holds Speex audio"),
                 qPrintable(run.Reason()));
    }

    void kindsByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("automatic");  // -1: not taken
        QTest::addColumn<int>("toMp3");
        QTest::addColumn<int>("toWav");
        QTest::addColumn<int>("toOpus");  // FLAC and Ogg Vorbis alike
        const int wav = int(Conversion::ToWav);
        const int mp3 = int(Conversion::ToMp3);
        const int opus = int(Conversion::ToOpus);
        // An MP3 goes to WAV by default and is refused as a source for MP3 and for Opus.
        QTest::newRow("mp3") << "a.MP3" << wav << -1 << wav << -1;
        QTest::newRow("wav: never a WAV again") << "a.wav" << mp3 << mp3 << -1 << opus;
        QTest::newRow("flac") << "a.flac" << mp3 << mp3 << wav << opus;
        QTest::newRow("aifc") << "a.AIFC" << mp3 << mp3 << wav << opus;
        QTest::newRow("opus: copied or encoded again") << "a.opus" << mp3 << mp3 << wav << opus;
        QTest::newRow("text") << "a.txt" << -1 << -1 << -1 << -1;
        // The whole name is "flac" with no dot, so it must not be mistaken for an extension.
        QTest::newRow("no extension") << "flac" << -1 << -1 << -1 << -1;
    }
    void kindsByName()
    {
        QFETCH(QString, name);
        QFETCH(int, automatic);
        QFETCH(int, toMp3);
        QFETCH(int, toWav);
        QFETCH(int, toOpus);
        // Turns the optional result into the number used in the rows, with -1 for no conversion.
        auto value = [](std::optional<Conversion> kind) { return kind ? int(*kind) : -1; };
        QCOMPARE(value(ConversionFor(name, ConvertTo::Auto)), automatic);
        QCOMPARE(value(ConversionFor(name, ConvertTo::Mp3)), toMp3);
        QCOMPARE(value(ConversionFor(name, ConvertTo::Wav)), toWav);
        QCOMPARE(value(ConversionFor(name, ConvertTo::Opus)), toOpus);
        // FLAC and Ogg Vorbis must take exactly the names Opus takes, so the expectation comes
        // from the Opus column and only the conversion differs. A format that breaks this rule
        // needs columns of its own.
        const int toFlac = toOpus < 0 ? -1 : int(Conversion::ToFlac);
        const int toOgg = toOpus < 0 ? -1 : int(Conversion::ToOgg);
        QCOMPARE(value(ConversionFor(name, ConvertTo::Flac)), toFlac);
        QCOMPARE(value(ConversionFor(name, ConvertTo::Ogg)), toOgg);
    }

    void targetNamesDropTheLastExtension_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("flac") << "/m/Song.flac"
                              << "Song.mp3";
        // Only ".wav" goes and ".live" stays. The folder is dropped too, since the result is a
        // bare file name.
        QTest::newRow("two dots") << "/m/Song.live.wav"
                                  << "Song.live.mp3";
        QTest::newRow("aiff") << "/m/Take 2.aiff"
                              << "Take 2.mp3";
    }
    void targetNamesDropTheLastExtension()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QCOMPARE(TargetName(source, Conversion::ToMp3), target);
    }

    // A second run over a folder that holds its output folder must not take the first run's
    // outputs for sources, whichever way the output folder is named.
    void searchLeavesOutTheOutputFolder_data()
    {
        QTest::addColumn<QString>("output");
        const QString root = Path("search");
        QTest::newRow("inside") << root + "/in/out";
        // Qt Test calls this before the test body, so the link and folders need not exist yet; the
        // rows hold nothing but path strings. All three spellings lead to the same folder, in/out.
        QTest::newRow("through a link") << root + "/link-to-out";
        QTest::newRow("unclean spelling") << root + "/in/sub/../out/";
    }
    void searchLeavesOutTheOutputFolder()
    {
        QFETCH(QString, output);
        const QString root = Path("search");
        // The tree is rebuilt for every row. Clearing it first matters because QFile::link fails
        // when the link is already there.
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root + "/in/out/deeper"));
        QVERIFY(QDir().mkpath(root + "/in/sub"));
        QVERIFY(QFile::link(root + "/in/out", root + "/link-to-out"));
        // One byte of content is enough, as the search is expected to go by name. Two files lie
        // outside the output folder and two inside it, one of them a level deeper, so leaving out
        // only the top level would be noticed.
        for (const char* name : {"/in/a.wav", "/in/sub/b.mp3", "/in/out/a.mp3", "/in/out/deeper/c.wav"})
            QVERIFY(WriteBytes(root + name, "x"));
        QStringList found;
        for (const FoundSource& source : SearchSources(root + "/in", ConvertTo::Auto, output).found)
            found << source.path;
        QCOMPARE(found, (QStringList{root + "/in/a.wav", root + "/in/sub/b.mp3"}));
        // Shows that the two missing files were left out because of the output folder, not because
        // the search cannot see them.
        QCOMPARE(SearchSources(root + "/in", ConvertTo::Auto).found.size(), size_t(4));  // no output: all
    }

    // Names that are not UTF-8 cannot be reached by any path the conversion takes: each one the
    // direction would take is reported, and so is a folder it cannot search.
    void namesThatAreNotUtf8AreReported()
    {
        const QString root = Path("not-utf8");
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root));
        // The names below hold bytes that are not valid UTF-8, so they are made with raw bytes and
        // system calls instead of QString paths.
        const QByteArray raw = QFile::encodeName(root);
        // A hex escape in a C++ literal swallows every hex digit after it, so the character
        // following it must not be one of 0-9 or a-f; the dot here ends it. A failed open gives
        // -1, which close refuses, so the single check below covers both calls.
        for (const QByteArray& name : {QByteArray("/caf\xe9.wav"), QByteArray("/notes\xe9.txt"),
                                       QByteArray("/good.wav")})
            QVERIFY(::close(::open((raw + name).constData(), O_CREAT | O_WRONLY, 0600)) == 0);
        QCOMPARE(::mkdir((raw + "/disc\xb2").constData(), 0700), 0);
        QVERIFY(::close(::open((raw + "/disc\xb2/track.wav").constData(), O_CREAT | O_WRONLY, 0600)) == 0);
        const SourceSearch search = SearchSources(root, ConvertTo::Auto);
        // QCOMPARE leaves the test when it fails, so checking the size first protects the indexing
        // that follows.
        QCOMPARE(search.found.size(), size_t(1));
        QCOMPARE(search.found[0].path, root + "/good.wav");
        // Two problems, not four: the text file is no source for this direction, and the folder is
        // reported once instead of the track inside it. The bad byte is shown as a written-out
        // escape.
        QCOMPARE(search.problems.size(), size_t(2));
        QCOMPARE(search.problems[0].shownPath, root + "/caf\\xe9.wav");
        QVERIFY(search.problems[0].reason.contains("not UTF-8"));
        QCOMPARE(search.problems[1].shownPath, root + "/disc\\xb2");
        QVERIFY(search.problems[1].reason.contains("not searched"));
        // The one problem left is the folder, which could hold anything and is reported whatever
        // the direction.
        QVERIFY(SearchSources(root, ConvertTo::Wav).problems.size() == 1);  // the WAV is not asked for
    }

    // A tree deeper than any path the system takes: every source is found, and one whose path no
    // file call would take is said, not skipped.
    void deepTreeIsSearchedWhole()
    {
        const QString root = Path("deep");
        QStringList expectFound;
        QStringList expectProblems;
        // "a.mp3" sorts before "d/": the shallowest comes first.
        for (const QString& made : MakeFolderChain(root, 2100, {10, 1000, 2100}, {"a.mp3"}))
            (platform::PathTooLong(made) ? expectProblems : expectFound) << made;
        const SourceSearch search = SearchSources(root, ConvertTo::Auto);
        // The chain is removed before the first check, because a failing QCOMPARE returns at once
        // and would leave the deep tree on disk.
        RemoveFolderChain(root);
        QCOMPARE(expectFound.size(), 2);
        QStringList found;
        for (const FoundSource& source : search.found)
            found << source.path;
        QCOMPARE(found, expectFound);
        QCOMPARE(search.problems.size(), size_t(1));
        QCOMPARE(search.problems[0].shownPath, expectProblems[0]);
        QCOMPARE(search.problems[0].reason, platform::PathTooLongReason());
        QCOMPARE(expectProblems.size(), 1);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included below,
// after the class; without it the build would lack the class's meta-object code.
WENDRAKE_TEST(SourcesTest)
#include "sources_test.moc"
