// An MP3 measured on a thread of its own while it is written: its ReplayGain values and playing
// time must be those the finished file decodes to, to the last bit, and the run's output the one
// it writes without the thread, byte for byte. Where the meter cannot vouch for that, it says so
// and the file is read back instead.
#include "core/convert/transcoder.h"
#include "core/convert/written_audio.h"
#include "core/convert/measure_in_pieces.h"
#include "core/audio/mp3_encoder.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <atomic>
#include <span>

using namespace test;

Q_DECLARE_METATYPE(test::SoundFileKind)

namespace {

QString Path(const QString& name)
{
    QDir().mkpath(TestHome() + "/alongside");
    return TestHome() + "/alongside/" + name;
}

std::span<const uint8_t> Bytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
}

// Doubles shown whole, so that a difference in the last bit fails and is seen.
QString Exact(double value)
{
    return QString::number(value, 'g', 17);
}

// Bursts whose level falls by a third each third, so that the gate leaves out some blocks and a
// piece measured wrong would show; the loudest burst near the end.
Pcm FallingBursts(double seconds)
{
    Pcm pcm = Bursts(seconds);
    const int64_t frames = pcm.Frames();
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < pcm.channels; ++c) {
            int16_t& sample = pcm.samples[size_t(i * pcm.channels + c)];
            const double level = i > frames * 9 / 10 ? 1.6 : i < frames / 3 ? 1.0 : i < frames * 2 / 3 ? 0.3 : 0.02;
            sample = int16_t(std::clamp(sample * level, -32768.0, 32767.0));
        }
    return pcm;
}

// An MP3 stream as an encoding run writes it: the pieces the encoder hands out, the first frame
// kept for the Info/LAME frame, which comes at the end.
struct Stream {
    QByteArray bytes;
    QByteArray infoFrame;
    int delay = 0;
    // The file as it is left: the Info/LAME frame over the first frame.
    QByteArray File() const { return infoFrame + bytes.mid(infoFrame.size()); }
};

Stream EncodeStream(const Pcm& pcm, platform::Mp3EncoderSetup setup)
{
    setup.inputRate = pcm.rate;
    setup.channels = pcm.channels;
    setup.infoTag = true;
    auto encoder = platform::Mp3Encoder::Open(setup);
    if (!encoder)
        return {};
    Stream stream;
    const size_t chunk = size_t(platform::Mp3Encoder::kChunkFrames) * size_t(pcm.channels);
    for (size_t at = 0; at < pcm.samples.size(); at += chunk) {
        const size_t n = std::min(chunk, pcm.samples.size() - at);
        const auto bytes = encoder->Encode(pcm.samples.data() + at, int64_t(n) / pcm.channels);
        if (!bytes)
            return {};
        stream.bytes.append(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    }
    const auto last = encoder->Finish();
    if (!last)
        return {};
    stream.bytes.append(reinterpret_cast<const char*>(last->data()), qsizetype(last->size()));
    stream.infoFrame = encoder->InfoTag();
    stream.delay = encoder->Delay();
    return stream;
}

// The stream handed to a meter in pieces of the given size, then finished.
std::optional<WrittenAudio> MeasureAlongside(const Stream& stream, qsizetype piece, bool forAlbum, int delay)
{
    WrittenMp3Meter meter(delay, forAlbum);
    for (qsizetype at = 0; at < stream.bytes.size(); at += piece)
        meter.Add(Bytes(stream.bytes.mid(at, piece)));
    return meter.Finish(Bytes(stream.infoFrame));
}

void CompareGain(const std::optional<ReplayGainValue>& alongside, const std::optional<ReplayGainValue>& file)
{
    QCOMPARE(alongside.has_value(), file.has_value());
    if (!file)
        return;
    QCOMPARE(Exact(alongside->gain), Exact(file->gain));
    QCOMPARE(Exact(alongside->peak), Exact(file->peak));
}

RunResult Encode(const QString& source, const QString& target, bool alongside, bool hold = false,
                 const std::atomic_bool* cancel = nullptr, Transcoder::ProgressSink sink = {}, bool crc = false)
{
    EncoderSettings settings = PlainEncoderSettings();
    settings.crc = crc ? 1 : 0;
    Transcoder transcoder(std::move(sink));
    transcoder.SetDiagnostics(nullptr);
    transcoder.SetReadAhead(alongside);
    transcoder.SetMeasureAlongside(alongside);
    transcoder.SetCancelFlag(cancel);
    transcoder.SetHoldOutput(hold, hold);  // as an album's track
    const RunResult result = transcoder.EncodeToMp3(source, target, settings);
    if (hold)
        if (std::unique_ptr<platform::OutputFile> held = transcoder.TakeHeldOutput();
            !held || !held->Commit())
            return RunResult::Failed(QStringLiteral("the held output was not put in place"));
    return result;
}

}  // namespace

class MeasureAlongsideTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsWhatTheFileDecodesTo_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("amplitude");
        QTest::addColumn<bool>("vbr");
        QTest::addColumn<int>("outputRate");
        QTest::addColumn<bool>("forAlbum");
        QTest::newRow("44.1 kHz stereo") << 44100 << 2 << 3.1 << 12000 << false << 0 << false;
        QTest::newRow("48 kHz stereo, variable rate") << 48000 << 2 << 2.3 << 12000 << true << 0 << false;
        QTest::newRow("22.05 kHz mono (MPEG-2)") << 22050 << 1 << 2.0 << 12000 << false << 0 << false;
        QTest::newRow("8 kHz mono (MPEG 2.5)") << 8000 << 1 << 1.7 << 12000 << false << 0 << false;
        QTest::newRow("resampled to 32 kHz") << 44100 << 2 << 1.5 << 12000 << false << 32000 << false;
        QTest::newRow("full scale (peak above it)") << 44100 << 2 << 1.2 << 32767 << false << 0 << false;
        QTest::newRow("a track of an album") << 44100 << 2 << 2.6 << 9000 << false << 0 << true;
        QTest::newRow("a few milliseconds") << 44100 << 2 << 0.01 << 12000 << false << 0 << false;
    }
    void findsWhatTheFileDecodesTo()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, seconds);
        QFETCH(int, amplitude);
        QFETCH(bool, vbr);
        QFETCH(int, outputRate);
        QFETCH(bool, forAlbum);
        platform::Mp3EncoderSetup setup;
        setup.vbr = vbr;
        setup.vbrQuality = 4;
        // A frame large enough for the Info/LAME frame at every rate.
        setup.bitRate = vbr ? 32 : rate < 16000 ? 32 : rate < 32000 ? 64 : 128;
        setup.mode = channels == 1 ? platform::ChannelMode::Mono : platform::ChannelMode::JointStereo;
        setup.outputRate = outputRate;
        const Stream stream = EncodeStream(Tone(997, rate, channels, seconds, amplitude), setup);
        QVERIFY(!stream.infoFrame.isEmpty());
        QVERIFY(WriteBytes(Path("written.mp3"), stream.File()));
        const Result<WrittenAudio> file = MeasureWrittenMp3(Path("written.mp3"), forAlbum);
        QVERIFY2(file, qPrintable(file.Reason()));

        const std::optional<WrittenAudio> alongside = MeasureAlongside(stream, 417, forAlbum, stream.delay);
        QVERIFY(alongside);
        QVERIFY(alongside->time.seconds > 0);
        QCOMPARE(Exact(alongside->time.seconds), Exact(file->time.seconds));
        QCOMPARE(Exact(alongside->time.slack), Exact(file->time.slack));
        CompareGain(alongside->loudness->Track(), file->loudness->Track());
        if (forAlbum)
            CompareGain(TrackLoudness::Album({alongside->loudness.get()}),
                        TrackLoudness::Album({file->loudness.get()}));
    }

    // However the stream is cut into pieces, the samples metered are the same.
    void anyPiecesFindTheSame_data()
    {
        QTest::addColumn<int>("piece");
        QTest::newRow("a byte at a time") << 1;
        QTest::newRow("three bytes") << 3;
        QTest::newRow("more than a frame") << 1500;
        QTest::newRow("all at once") << (1 << 24);
    }
    void anyPiecesFindTheSame()
    {
        QFETCH(int, piece);
        const Stream stream = EncodeStream(Tone(440, 44100, 2, 1.4, 20000), {});
        QVERIFY(WriteBytes(Path("pieces.mp3"), stream.File()));
        const Result<WrittenAudio> file = MeasureWrittenMp3(Path("pieces.mp3"), false);
        QVERIFY(file);
        const std::optional<WrittenAudio> alongside = MeasureAlongside(stream, piece, false, stream.delay);
        QVERIFY(alongside);
        QCOMPARE(Exact(alongside->time.seconds), Exact(file->time.seconds));
        CompareGain(alongside->loudness->Track(), file->loudness->Track());
    }

    // What it cannot vouch for, it does not guess at: the file is to be read back.
    void findsNothingItCannotVouchFor()
    {
        const Stream stream = EncodeStream(Tone(440, 44100, 2, 1.0), {});
        QVERIFY(MeasureAlongside(stream, 4096, false, stream.delay));       // the case that works
        QVERIFY(!MeasureAlongside(stream, 4096, false, stream.delay + 1));  // another delay than the frame's
        Stream noInfo = stream;
        noInfo.infoFrame = QByteArray(stream.infoFrame.size(), '\0');
        QVERIFY(!MeasureAlongside(noInfo, 4096, false, stream.delay));
        Stream damaged = stream;
        damaged.bytes = stream.bytes.left(stream.bytes.size() / 2);  // fewer frames than the frame counts
        QVERIFY(!MeasureAlongside(damaged, 4096, false, stream.delay));
        Stream noFrame = stream;
        noFrame.bytes.fill('\x55');
        QVERIFY(!MeasureAlongside(noFrame, 4096, false, stream.delay));
        // Frames too small for an Info/LAME frame: the encoder writes none, and its first frame
        // is audio.
        platform::Mp3EncoderSetup small;
        small.bitRate = 32;
        small.mode = platform::ChannelMode::Mono;
        const Stream untagged = EncodeStream(Tone(440, 22050, 1, 1.0), small);
        QVERIFY(untagged.infoFrame.isEmpty() && untagged.bytes.size() > 1000);
        QVERIFY(!MeasureAlongside(untagged, 4096, false, untagged.delay));
        // Frames with CRCs: their Info/LAME frame is one it does not read.
        platform::Mp3EncoderSetup crc;
        crc.crc = true;
        const Stream checked = EncodeStream(Tone(440, 44100, 2, 1.0), crc);
        QVERIFY(!checked.infoFrame.isEmpty());
        QVERIFY(!MeasureAlongside(checked, 4096, false, checked.delay));
    }

    // The run measured alongside writes the file the run without it writes, tags and gain and all.
    void runWritesTheSameFile_data()
    {
        QTest::addColumn<SoundFileKind>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<bool>("crc");
        QTest::newRow("FLAC") << SoundFileKind::Flac16 << "flac" << false << false;
        QTest::newRow("FLAC, held for its album") << SoundFileKind::Flac16 << "flac" << true << false;
        QTest::newRow("FLAC, frames with CRCs") << SoundFileKind::Flac16 << "flac" << false << true;
        QTest::newRow("Ogg Vorbis") << SoundFileKind::OggVorbis << "ogg" << false << false;
        QTest::newRow("AIFF") << SoundFileKind::Aiff << "aiff" << false << false;
    }
    void runWritesTheSameFile()
    {
        QFETCH(SoundFileKind, kind);
        QFETCH(QString, suffix);
        QFETCH(bool, hold);
        QFETCH(bool, crc);
        const QString source = Path("song." + suffix);
        QVERIFY(WriteSoundFile(source, Tone(330, 44100, 2, 2.7, 15000), kind));
        const RunResult one = Encode(source, Path("one.mp3"), false, hold, nullptr, {}, crc);
        QVERIFY2(one, qPrintable(one.Reason()));
        const RunResult two = Encode(source, Path("two.mp3"), true, hold, nullptr, {}, crc);
        QVERIFY2(two, qPrintable(two.Reason()));
        const QByteArray written = ReadBytes(Path("one.mp3"));
        QVERIFY(written.contains("REPLAYGAIN_TRACK_GAIN"));
        QVERIFY(written == ReadBytes(Path("two.mp3")));
    }

    // A stream joined in memory, measured in pieces on as many threads: the file's playing time
    // and true peak exactly, its gain within rounding (a billionth of a dB, where a hundredth is
    // shown).
    void piecesFindWhatTheFileDecodesTo_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("forAlbum");
        QTest::newRow("whole") << 1 << 44100 << 2 << false;
        QTest::newRow("two pieces") << 2 << 44100 << 2 << false;
        QTest::newRow("three pieces") << 3 << 44100 << 2 << false;
        QTest::newRow("three pieces of an album's track") << 3 << 44100 << 2 << true;
        QTest::newRow("two pieces, 48 kHz mono") << 2 << 48000 << 1 << false;
        QTest::newRow("more pieces than it is long") << 16 << 44100 << 2 << false;
    }
    void piecesFindWhatTheFileDecodesTo()
    {
        QFETCH(int, pieces);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, forAlbum);
        Pcm pcm = FallingBursts(8.3);
        if (rate != pcm.rate || channels != pcm.channels)
            pcm = Tone(997, rate, channels, 8.3, 30000);
        platform::Mp3EncoderSetup setup;
        setup.mode = channels == 1 ? platform::ChannelMode::Mono : platform::ChannelMode::JointStereo;
        const Stream stream = EncodeStream(pcm, setup);
        QVERIFY(!stream.infoFrame.isEmpty());
        QVERIFY(WriteBytes(Path("pieces.mp3"), stream.File()));
        const Result<WrittenAudio> file = MeasureWrittenMp3(Path("pieces.mp3"), forAlbum);
        QVERIFY2(file, qPrintable(file.Reason()));

        const std::span<const uint8_t> audio = Bytes(stream.bytes).subspan(size_t(stream.infoFrame.size()));
        const std::optional<WrittenAudio> inPieces =
            measure_in_pieces::Measure(Bytes(stream.infoFrame), audio, pieces, forAlbum);
        QVERIFY(inPieces);
        QCOMPARE(Exact(inPieces->time.seconds), Exact(file->time.seconds));
        QCOMPARE(inPieces->time.slack, 0.0);
        const std::optional<ReplayGainValue> track = inPieces->loudness->Track();
        const std::optional<ReplayGainValue> whole = file->loudness->Track();
        QVERIFY(track && whole);
        QCOMPARE(Exact(track->peak), Exact(whole->peak));
        QVERIFY2(std::fabs(track->gain - whole->gain) < 1e-9,
                 qPrintable(QStringLiteral("%1 dB in pieces, %2 whole").arg(Exact(track->gain), Exact(whole->gain))));
        if (forAlbum) {
            const std::optional<ReplayGainValue> album = TrackLoudness::Album({inPieces->loudness.get()});
            QVERIFY(album);
            QCOMPARE(Exact(album->peak), Exact(whole->peak));
            QVERIFY(std::fabs(album->gain - whole->gain) < 1e-9);
        }
    }

    // What it cannot vouch for, it leaves to the file.
    void piecesFindNothingTheyCannotVouchFor()
    {
        const Stream stream = EncodeStream(FallingBursts(5.0), {});
        const std::span<const uint8_t> info = Bytes(stream.infoFrame);
        const std::span<const uint8_t> audio = Bytes(stream.bytes).subspan(size_t(stream.infoFrame.size()));
        QVERIFY(measure_in_pieces::Measure(info, audio, 2, false));  // the case that works
        const QByteArray zeros(stream.infoFrame.size(), '\0');
        QVERIFY(!measure_in_pieces::Measure(Bytes(zeros), audio, 2, false));       // no Info/LAME frame
        QVERIFY(!measure_in_pieces::Measure(info, audio.first(audio.size() / 2), 2, false));  // frames missing
        QVERIFY(!measure_in_pieces::Measure(info, audio.first(audio.size() - 1), 2, false));  // one cut short
    }

    // A run stopped midway stops its meter too, and leaves no output.
    void stoppedRunLeavesNothing()
    {
        const QString source = Path("stopped.flac");
        QVERIFY(WriteSoundFile(source, Tone(440, 44100, 2, 3.0), SoundFileKind::Flac16));
        std::atomic_bool cancel{false};
        const RunResult run =
            Encode(source, Path("stopped.mp3"), true, false, &cancel, [&cancel](int percent) {
                if (percent >= 40)
                    cancel = true;
            });
        QVERIFY(!run);
        QVERIFY2(run.Reason().contains("stopped"), qPrintable(run.Reason()));
        QVERIFY(!QFile::exists(Path("stopped.mp3")));
        QVERIFY(TakeTemporaryOutputsIn(TestHome() + "/alongside").isEmpty());
    }
};

WENDRAKE_THREADED_TEST(MeasureAlongsideTest)
#include "measure_alongside_test.moc"
