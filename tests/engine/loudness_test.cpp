// Better default MP3s: every encode to a file carries the Info/LAME header, so that decoders give
// back exactly the source's samples; the loudness is measured while encoding and written as
// ReplayGain 2.0 tags, per track and, in a batch, per album. The reference numbers come from the
// mpg123 and loudgain tools that scripts/setup installs.
#include "engine/album_gain.h"
#include "engine/batch_model.h"
#include "engine/log.h"
#include "engine/loudness.h"
#include "engine/output_options.h"
#include "engine/replay_gain_tags.h"
#include "engine/setting_values.h"
#include "engine/transcoder.h"
#include "mpeg/mp3_facts.h"
#include "platform/output_file.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

#include <cmath>
#include <map>

using namespace test;

namespace {

// Only bounds a hang; a right answer never depends on it.
constexpr int kDeadline = 120000;

QString Folder(const QString& name)
{
    const QString path = TestHome() + "/loudness/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// The encoder settings a new user has; the stored VBRHeader is off, as older settings files
// often have it, and no longer decides.
EncoderSettings NewUserConfig(bool vbr)
{
    using namespace setting_values;
    EncoderSettings config = PlainEncoderSettings();
    config.bitRate = uint32_t(kBitRate.defaultValue);
    config.maxBitRate = uint32_t(vbr ? 320 : kMaxBitRate.defaultValue);
    config.mode = platform::ChannelMode(kMode.defaultValue);
    config.vbrQuality = kVbrQuality.defaultValue;
    config.vbr = vbr;
    config.vbrHeader = 0;
    if (vbr)
        config.bitRate = 32;
    return config;
}

// Runs a tool to its end; its standard output, or a null array when it could not run or failed.
QByteArray RunTool(const QString& program, const QStringList& args)
{
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return {};
    QProcess process;
    process.start(found, args);
    if (!process.waitForFinished(kDeadline) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    const QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// The ReplayGain frames of an MP3's ID3v2 tag by their description; repeated ones all listed.
std::multimap<QString, QString> ReplayGainFrames(const QString& mp3)
{
    std::multimap<QString, QString> frames;
    TagLib::MPEG::File file(QFile::encodeName(mp3).constData(), false);
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    if (!tag)
        return frames;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("TXXX")) {
        const auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        const QString description = QString::fromStdString(text->description().to8Bit(true));
        if (description.startsWith(QLatin1String("REPLAYGAIN_"), Qt::CaseInsensitive))
            frames.emplace(description,
                           text->fieldList().size() > 1 ? QString::fromStdString(text->fieldList()[1].to8Bit(true))
                                                        : QString());
    }
    return frames;
}

// The value of one frame, which must be there once.
QString Only(const std::multimap<QString, QString>& frames, const QString& key)
{
    return frames.count(key) == 1 ? frames.find(key)->second : QString();
}

// "-6.52 dB" → -6.52; NaN for any other form.
double GainOf(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^-?\\d+\\.\\d\\d dB$"));
    return form.match(text).hasMatch() ? text.chopped(3).toDouble() : std::nan("");
}

// "0.250000" → 0.25; NaN for any other form.
double PeakOf(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\d+\\.\\d{6}$"));
    return form.match(text).hasMatch() ? text.toDouble() : std::nan("");
}

// loudgain's gains, in its tab-separated list: each file's and, with album, "Album".
std::map<QString, double> LoudgainGains(const QStringList& files, bool album)
{
    QStringList args{QStringLiteral("-O"), QStringLiteral("-q")};
    if (album)
        args << QStringLiteral("-a");
    std::map<QString, double> gains;
    const QByteArray out = RunTool(QStringLiteral("loudgain"), args + files);
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() > 8 && fields[0] != "File")
            gains[QFileInfo(QString::fromUtf8(fields[0])).fileName()] = GainOf(QString::fromUtf8(fields[8]));
    }
    return gains;
}

bool Encode(const QString& wav, const QString& mp3, bool replayGain = true)
{
    CTranscoder transcoder(CTranscoder::ProgressSink{});
    transcoder.SetReplayGain(replayGain);
    return bool(transcoder.EncodeToMp3(wav, mp3, NewUserConfig(false)));
}

// Runs a batch of every listed file into out and waits for its end.
bool RunBatch(BatchModel& model, const QString& out)
{
    BatchPlan plan;
    for (int row = 0; row < model.Count(); ++row)
        plan.items.push_back({model.IdAt(row), QString(), Conversion::ToMp3, QString()});
    plan.options.SetOutputOpt(kOutputToFolder);
    plan.options.SetOutputPath(out);
    plan.options.SetPromptForOverwrite(0);
    plan.encoder = NewUserConfig(false);
    plan.workers = 2;
    plan.diagnostics = nullptr;
    QSignalSpy finished(&model, &BatchModel::BatchFinished);
    return model.Start(std::move(plan)) && finished.wait(kDeadline) && !model.Running();
}

}  // namespace

class LoudnessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InitLog(); }

    void defaultEncodeDecodesToTheSourcesSamples_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("vbr");
        QTest::newRow("CBR 44100 stereo") << 44100 << 2 << false;
        QTest::newRow("VBR 44100 stereo") << 44100 << 2 << true;
        QTest::newRow("CBR 22050 mono") << 22050 << 1 << false;
        QTest::newRow("VBR 22050 mono") << 22050 << 1 << true;
    }
    void defaultEncodeDecodesToTheSourcesSamples()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, vbr);
        const QString folder = Folder(QStringLiteral("gapless/%1").arg(QTest::currentDataTag()));
        const Pcm tone = Tone(440, rate, channels, 2.5);
        const QString wav = folder + "/tone.wav";
        const QString mp3 = folder + "/tone.mp3";
        QVERIFY(WriteBytes(wav, MakeWav(tone)));
        CTranscoder transcoder(CTranscoder::ProgressSink{});
        transcoder.SetDiagnostics(nullptr);
        QVERIFY(transcoder.EncodeToMp3(wav, mp3, NewUserConfig(vbr)));

        // libmpg123 through our own decoding run (16-bit stereo out) and directly.
        QVERIFY(transcoder.DecodeToWav(mp3, folder + "/ours.wav"));
        QCOMPARE(ReadWav(folder + "/ours.wav").Frames(), tone.Frames());
        QCOMPARE(DecodeMp3(mp3).Frames(), tone.Frames());
        // The mpg123 player as users have it.
        QVERIFY2(!RunTool(QStringLiteral("mpg123"), {"-q", "-w", folder + "/mpg123.wav", mp3}).isNull(),
                 "mpg123 is missing or failed (scripts/setup installs it)");
        const Pcm played = ReadWav(folder + "/mpg123.wav");
        QCOMPARE(played.Frames(), tone.Frames());
        QCOMPARE(played.channels, channels);

        // The header and the length estimate agree with the source.
        const Mp3Facts facts = DescribeMp3(mp3);
        QCOMPARE(facts.vbrHeader, vbr ? QStringLiteral("Xing") : QStringLiteral("Info"));
        QVERIFY(facts.frames && facts.encoderTag);
        const int64_t samplesPerFrame = rate >= 32000 ? 1152 : 576;
        QCOMPARE(int64_t(*facts.frames) * samplesPerFrame - facts.encoderTag->delay - facts.encoderTag->padding,
                 tone.Frames());
        QCOMPARE(facts.estimatedSeconds, 2u);
    }

    // The gain is measured on what the encoder is given; loudgain measures the same source.
    void trackGainAgreesWithLoudgain_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("amplitude");
        QTest::newRow("44100 stereo, -12 dBFS") << 44100 << 2 << 8192;
        QTest::newRow("48000 stereo, quiet") << 48000 << 2 << 700;
        QTest::newRow("22050 mono, -6 dBFS") << 22050 << 1 << 16384;
    }
    void trackGainAgreesWithLoudgain()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, amplitude);
        const QString folder = Folder(QStringLiteral("track/%1").arg(QTest::currentDataTag()));
        const Pcm tone = Tone(1000, rate, channels, 3.0, amplitude);
        QVERIFY(WriteBytes(folder + "/tone.wav", MakeWav(tone)));
        QVERIFY(Encode(folder + "/tone.wav", folder + "/tone.mp3"));

        const auto frames = ReplayGainFrames(folder + "/tone.mp3");
        QCOMPARE(frames.size(), size_t(2));
        const double gain = GainOf(Only(frames, "REPLAYGAIN_TRACK_GAIN"));
        const double peak = PeakOf(Only(frames, "REPLAYGAIN_TRACK_PEAK"));
        const auto reference = LoudgainGains({folder + "/tone.wav"}, false);
        QVERIFY2(reference.count("tone.wav"), "loudgain is missing or failed (scripts/setup installs it)");
        const double expected = reference.at("tone.wav");
        QVERIFY2(std::abs(gain - expected) <= 0.1, qPrintable(QStringLiteral("ours %1, loudgain %2").arg(gain).arg(expected)));
        QVERIFY2(std::abs(peak - amplitude / 32768.0) < 0.001, qPrintable(QString::number(peak)));
    }

    void noReplayGainWritesNone()
    {
        const QString folder = Folder("off");
        QVERIFY(WriteBytes(folder + "/tone.wav", MakeWav(Tone(1000, 44100, 2, 1.0))));
        QVERIFY(Encode(folder + "/tone.wav", folder + "/tone.mp3", false));
        QVERIFY(ReplayGainFrames(folder + "/tone.mp3").empty());
        QCOMPARE(DescribeMp3(folder + "/tone.mp3").vbrHeader, QStringLiteral("Info"));  // gapless all the same
    }

    // A source's own track values were measured on other audio (before a mix-down, say): the
    // measured ones take their place. Its album value stays, as no album was measured here.
    void sourceValuesAreReplaced()
    {
        const QString folder = Folder("replaced");
        const QString flac = folder + "/tagged.flac";
        QVERIFY(WriteSoundFile(flac, Tone(1000, 44100, 2, 2.0, 8192), SoundFileKind::Flac16));
        {
            TagLib::FLAC::File file(QFile::encodeName(flac).constData(), false);
            TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
            comment->addField("TITLE", "Kept");
            comment->addField("REPLAYGAIN_TRACK_GAIN", "+9.99 dB");
            comment->addField("REPLAYGAIN_TRACK_PEAK", "0.111111");
            comment->addField("REPLAYGAIN_ALBUM_GAIN", "+8.88 dB");
            QVERIFY(file.save());
        }
        QVERIFY(Encode(flac, folder + "/tagged.mp3"));
        const auto frames = ReplayGainFrames(folder + "/tagged.mp3");
        QCOMPARE(frames.size(), size_t(3));
        // No album was measured here: the source's album value is the best there is.
        QCOMPARE(Only(frames, "REPLAYGAIN_ALBUM_GAIN"), QStringLiteral("+8.88 dB"));
        QVERIFY(GainOf(Only(frames, "REPLAYGAIN_TRACK_GAIN")) < 0);  // a loud tone is turned down
        QVERIFY(std::abs(PeakOf(Only(frames, "REPLAYGAIN_TRACK_PEAK")) - 0.25) < 0.001);
        TagLib::MPEG::File mp3(QFile::encodeName(folder + "/tagged.mp3").constData(), false);
        QCOMPARE(QString::fromStdString(mp3.ID3v2Tag()->title().to8Bit(true)), QStringLiteral("Kept"));
    }

    // The tag rewriter on its own: other frames stay, the ReplayGain frames are replaced or kept as
    // asked, and the tag keeps the size it is given.
    void tagRewriteKeepsOtherFrames()
    {
        TagLib::ID3v2::Tag source;
        source.setTitle("Title");
        for (const char* description : {"REPLAYGAIN_TRACK_GAIN", "replaygain_album_gain", "OTHER"}) {
            auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
            frame->setDescription(description);
            frame->setText("+1.00 dB");
            source.addFrame(frame);
        }
        const TagLib::ByteVector rendered = source.render(TagLib::ID3v2::v4);
        const QByteArray bytes(rendered.data(), rendered.size());
        const ReplayGainTags track{ReplayGainValue{-3.5, 0.5}, std::nullopt};

        const QByteArray dropped = Id3v2WithReplayGain(bytes, track, OtherReplayGain::Drop);
        const QByteArray kept = Id3v2WithReplayGain(bytes, track, OtherReplayGain::Keep, 4096);
        QCOMPARE(kept.size(), 4096);
        QVERIFY(Id3v2WithReplayGain(bytes, track, OtherReplayGain::Keep, 40).isEmpty());  // no room
        const QString folder = Folder("rewrite");
        for (const auto& [name, tag] : {std::pair{"dropped", dropped}, std::pair{"kept", kept}}) {
            const QString path = folder + "/" + name + ".mp3";
            QVERIFY(WriteBytes(path, tag));
            const auto frames = ReplayGainFrames(path);
            QCOMPARE(Only(frames, "REPLAYGAIN_TRACK_GAIN"), QStringLiteral("-3.50 dB"));
            QCOMPARE(Only(frames, "REPLAYGAIN_TRACK_PEAK"), QStringLiteral("0.500000"));
            QCOMPARE(frames.count("replaygain_album_gain"), size_t(QByteArray(name) == "kept" ? 1 : 0));
            TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
            QCOMPARE(file.ID3v2Tag()->title(), TagLib::String("Title"));
            QCOMPARE(file.ID3v2Tag()->properties()["OTHER"].toString(), TagLib::String("+1.00 dB"));
        }
    }

    // Files of one folder (untagged) are one album: each gets the gain of all three together,
    // as loudgain computes it, and the audio stays as it was encoded.
    void albumGainOverABatch()
    {
        const QString folder = Folder("album");
        const QString out = Folder("album-out");
        const QStringList names{"loud", "quiet", "middle"};
        const QList<int> amplitudes{16384, 3277, 9830};
        BatchModel model;
        QStringList sources;
        for (int i = 0; i < names.size(); ++i) {
            sources << folder + "/" + names[i] + ".wav";
            QVERIFY(WriteBytes(sources.back(), MakeWav(Tone(330.0 * (i + 1), 44100, 2, 1.5, amplitudes[i]))));
            model.Add(sources.back());
        }
        QVERIFY(RunBatch(model, out));
        QCOMPARE(model.Counts().converted, 3);

        const auto reference = LoudgainGains(sources, true);
        QVERIFY2(reference.count("Album"), "loudgain is missing or failed (scripts/setup installs it)");
        for (const QString& name : names) {
            const QString mp3 = out + "/" + name + ".mp3";
            const auto frames = ReplayGainFrames(mp3);
            QCOMPARE(frames.size(), size_t(4));
            const double track = GainOf(Only(frames, "REPLAYGAIN_TRACK_GAIN"));
            const double album = GainOf(Only(frames, "REPLAYGAIN_ALBUM_GAIN"));
            QVERIFY2(std::abs(track - reference.at(name + ".wav")) <= 0.1, qPrintable(name));
            QVERIFY2(std::abs(album - reference.at("Album")) <= 0.1,
                     qPrintable(QStringLiteral("ours %1, loudgain %2").arg(album).arg(reference.at("Album"))));
            QVERIFY(std::abs(PeakOf(Only(frames, "REPLAYGAIN_ALBUM_PEAK")) - 0.5) < 0.001);  // the loudest
            QCOMPARE(DecodeMp3(mp3).Frames(), int64_t(44100 * 3 / 2));  // the audio intact
        }
        // The batch still knows its outputs for what it wrote.
        for (const ConvertedSource& converted : model.ConvertedSources())
            QCOMPARE(platform::IdentityOf(converted.target), converted.written);
    }

    // A folder of more files than an album has is a library: its files get their track gain only,
    // so a batch over a thousand files in one folder keeps no measurement past its file.
    void aLibraryFolderIsNoAlbum()
    {
        const QString folder = Folder("library");
        const QString out = Folder("library-out");
        const QByteArray wav = MakeWav(Tone(440, 8000, 1, 0.5));  // long enough to be measured
        BatchModel model;
        const int count = int(AlbumGains::kMostTracks) + 1;
        for (int i = 0; i < count; ++i) {
            const QString source = folder + QStringLiteral("/%1.wav").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY(WriteBytes(source, wav));
            model.Add(source);
        }
        QVERIFY(RunBatch(model, out));
        QCOMPARE(model.Counts().converted, count);
        for (const QString name : {"000", "100"}) {
            const auto frames = ReplayGainFrames(out + "/" + name + ".mp3");
            QCOMPARE(frames.count("REPLAYGAIN_TRACK_GAIN"), size_t(1));
            QCOMPARE(frames.count("REPLAYGAIN_ALBUM_GAIN"), size_t(0));
        }
    }

    // An album that was not converted whole gets no album gain; its tracks keep theirs.
    void incompleteAlbumGetsNoAlbumGain()
    {
        const QString folder = Folder("broken");
        const QString out = Folder("broken-out");
        BatchModel model;
        for (const QString name : {"one", "two"}) {
            QVERIFY(WriteBytes(folder + "/" + name + ".wav", MakeWav(Tone(440, 44100, 2, 1.0))));
            model.Add(folder + "/" + name + ".wav");
        }
        QVERIFY(WriteBytes(folder + "/three.wav", QByteArray("RIFF-not-a-wave-file")));
        model.Add(folder + "/three.wav");
        QVERIFY(RunBatch(model, out));
        QCOMPARE(model.Counts().converted, 2);
        QCOMPARE(model.Counts().failed, 1);
        for (const QString name : {"one", "two"}) {
            const auto frames = ReplayGainFrames(out + "/" + name + ".mp3");
            QCOMPARE(frames.size(), size_t(2));
            QCOMPARE(frames.count("REPLAYGAIN_TRACK_GAIN"), size_t(1));
        }
    }
};

WENDRAKE_THREADED_TEST(LoudnessTest)
#include "loudness_test.moc"
