// Better default MP3s: every encode to a file carries the Info/LAME header, so that decoders give
// back exactly the source's samples; the loudness of what plays (the written MP3, decoded) is
// written as ReplayGain 2.0 tags with the true peak, per track and, in a batch, per album, before
// the outputs are put in place. The reference numbers come from the mpg123 and loudgain tools that
// scripts/setup installs.
#include "core/batch/album_gain.h"
#include "core/batch/batch_model.h"
#include "core/batch/batch_runner.h"
#include "core/io/log.h"
#include "core/audio/loudness.h"
#include "core/settings/output_options.h"
#include "core/tags/replay_gain_tags.h"
#include "core/settings/setting_values.h"
#include "core/convert/transcoder.h"
#include "core/mpeg/mp3_facts.h"
#include "core/io/output_file.h"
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

#include <sys/stat.h>

#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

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

// The encoder settings a new user has (VBR), or the same with VBR turned off at 128 kbit/s; the
// stored VBRHeader is off, as older settings files often have it, and no longer decides.
EncoderSettings NewUserConfig(bool vbr)
{
    EncoderSettings config;
    config.vbrHeader = 0;
    if (!vbr) {
        config.vbr = 0;
        config.bitRate = 128;
    }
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

// loudgain's gains and true peaks, in its tab-separated list: each file's and, with album,
// "Album"'s.
std::map<QString, ReplayGainValue> Loudgain(const QStringList& files, bool album)
{
    QStringList args{QStringLiteral("-O"), QStringLiteral("-q")};
    if (album)
        args << QStringLiteral("-a");
    std::map<QString, ReplayGainValue> values;
    const QByteArray out = RunTool(QStringLiteral("loudgain"), args + files);
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() > 8 && fields[0] != "File")
            values[QFileInfo(QString::fromUtf8(fields[0])).fileName()] = {GainOf(QString::fromUtf8(fields[8])),
                                                                          fields[3].toDouble()};
    }
    return values;
}

void AppendLe32(QByteArray& bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A WAV file's LIST/INFO chunk: IPRD is its album, IART its artist.
QByteArray InfoChunk(const QByteArray& album, const QByteArray& artist = "Band")
{
    QByteArray body("INFO");
    for (const auto& [id, text] : {std::pair{"IPRD", album}, std::pair{"IART", artist}}) {
        if (text.isEmpty())
            continue;
        body += id;
        AppendLe32(body, quint32(text.size() + 1));
        body += text + '\0';
        if (body.size() % 2)
            body += '\0';
    }
    QByteArray chunk("LIST");
    AppendLe32(chunk, quint32(body.size()));
    return chunk + body;
}

// A short FLAC file with the given Vorbis comments.
bool WriteTaggedFlac(const QString& path, const std::map<QString, QString>& fields)
{
    if (!WriteSoundFile(path, Tone(440, 8000, 1, 0.3), SoundFileKind::Flac16))
        return false;
    TagLib::FLAC::File file(QFile::encodeName(path).constData(), false);
    TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
    for (const auto& [key, value] : fields)
        comment->addField(key.toStdString(), TagLib::String(value.toStdString(), TagLib::String::UTF8));
    return file.save();
}

// The loudness of samples as our meter measures them.
std::optional<ReplayGainValue> Measured(const Pcm& pcm)
{
    TrackLoudness meter(pcm.channels, pcm.rate);
    meter.Add(pcm.samples.data(), pcm.Frames());
    return meter.Track();
}

bool Encode(const QString& wav, const QString& mp3, bool replayGain = true)
{
    Transcoder transcoder(Transcoder::ProgressSink{});
    transcoder.SetReplayGain(replayGain);
    return bool(transcoder.EncodeToMp3(wav, mp3, NewUserConfig(false)));
}

// Tells what a batch's workers report, and checks each output as its end is told.
class Reports : public BatchReports {
public:
    std::function<void(const RunOutcome&)> onEnded;
    void Started(EntryId) override {}
    void Progressed(EntryId, int) override {}
    void Ended(RunOutcome outcome) override
    {
        if (onEnded)
            onEnded(outcome);
        std::lock_guard lock(m_mutex);
        ended.push_back(std::move(outcome));
    }
    void Skipped(EntryId id, QString, SkipReason) override
    {
        std::lock_guard lock(m_mutex);
        skipped.push_back(id);
    }
    // Answered at once, on the asking worker.
    std::function<OverwriteAnswer(const QString& target)> answer;
    void OverwriteAsked(OverwriteRequest request, OverwriteReply reply) override
    {
        reply.Answer(answer ? answer(request.target) : OverwriteAnswer::No);
    }
    void Finished() override
    {
        std::lock_guard lock(m_mutex);
        finished = true;
        m_done.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        return m_done.wait_for(lock, std::chrono::milliseconds(kDeadline), [this] { return finished; });
    }
    std::vector<RunOutcome> ended;  // guarded by m_mutex until Finished
    std::vector<EntryId> skipped;
    bool finished = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
};

// A plan into out, with no items yet; prompt: whether it asks before it replaces a file.
BatchPlan PlanInto(const QString& out, bool prompt, int workers)
{
    BatchPlan plan;
    plan.options.SetOutputOpt(kOutputToFolder);
    plan.options.SetOutputPath(out);
    plan.options.SetPromptForOverwrite(prompt ? 1 : 0);
    plan.encoder = NewUserConfig(false);
    plan.workers = workers;
    plan.diagnostics = nullptr;
    return plan;
}

// A plan into out that asks before it replaces a file, on one worker.
BatchPlan AskingPlanInto(const QString& out)
{
    return PlanInto(out, true, 1);
}

// Runs a batch of every listed file into out on two workers and waits for its end.
bool RunBatch(BatchModel& model, const QString& out)
{
    BatchPlan plan = PlanInto(out, false, 2);
    for (int row = 0; row < model.Count(); ++row)
        plan.items.push_back({model.IdAt(row), QString(), Conversion::ToMp3, QString()});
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
        Transcoder transcoder(Transcoder::ProgressSink{});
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

    // The gain and the true peak are those of the MP3 as it plays: loudgain run on our MP3 finds
    // the same.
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
        const auto reference = Loudgain({folder + "/tone.mp3"}, false);
        QVERIFY2(reference.count("tone.mp3"), "loudgain is missing or failed (scripts/setup installs it)");
        const ReplayGainValue expected = reference.at("tone.mp3");
        QVERIFY2(std::abs(gain - expected.gain) <= 0.1,
                 qPrintable(QStringLiteral("ours %1, loudgain %2").arg(gain).arg(expected.gain)));
        QVERIFY2(std::abs(peak - expected.peak) <= 0.002,
                 qPrintable(QStringLiteral("ours %1, loudgain %2").arg(peak).arg(expected.peak)));
    }

    // What the encoder drops (a tone above its low-pass) is not heard, so it is not measured:
    // the gain is our own decoder's and meter's on the MP3, far from the source's.
    void gainIsMeasuredOnTheDecodedMp3()
    {
        const QString folder = Folder("decoded");
        Pcm mix = Tone(1000, 44100, 2, 3.0, 1000);
        const Pcm high = Tone(19500, 44100, 2, 3.0, 12000);
        for (size_t i = 0; i < mix.samples.size(); ++i)
            mix.samples[i] = int16_t(mix.samples[i] + high.samples[i]);
        QVERIFY(WriteBytes(folder + "/mix.wav", MakeWav(mix)));
        QVERIFY(Encode(folder + "/mix.wav", folder + "/mix.mp3"));

        const double gain = GainOf(Only(ReplayGainFrames(folder + "/mix.mp3"), "REPLAYGAIN_TRACK_GAIN"));
        const std::optional<ReplayGainValue> played = Measured(DecodeMp3(folder + "/mix.mp3"));
        const std::optional<ReplayGainValue> source = Measured(mix);
        QVERIFY(played && source);
        QVERIFY2(std::abs(gain - played->gain) <= 0.05, qPrintable(QStringLiteral("%1 %2").arg(gain).arg(played->gain)));
        QVERIFY2(std::abs(played->gain - source->gain) > 3,
                 qPrintable(QStringLiteral("%1 %2").arg(played->gain).arg(source->gain)));
    }

    // The peak is the true peak: a tone of six samples a period sampled 30 degrees off its crests
    // peaks between its samples, 1.25 dB above the highest of them.
    void peakIsTheTruePeak_data()
    {
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("highestSample");
        QTest::newRow("samples on the crests") << 0.0 << 0.5;
        QTest::newRow("crests between samples") << std::numbers::pi / 6 << 0.5 * std::cos(std::numbers::pi / 6);
    }
    void peakIsTheTruePeak()
    {
        QFETCH(double, phase);
        QFETCH(double, highestSample);
        constexpr int kRate = 48000;
        std::vector<float> samples(kRate);
        float highest = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            // Faded in, so that no onset rings past the tone's own crest.
            const double fade = std::min(1.0, double(i) / 4800);
            samples[i] = float(0.5 * fade * std::cos(std::numbers::pi / 3 * double(i) + phase));
            highest = std::max(highest, std::abs(samples[i]));
        }
        QVERIFY(std::abs(highest - highestSample) < 1e-6);
        TrackLoudness meter(1, kRate);
        meter.Add(samples.data(), int64_t(samples.size()));
        const std::optional<ReplayGainValue> track = meter.Track();
        QVERIFY(track);
        QVERIFY2(std::abs(track->peak - 0.5) < 0.005, qPrintable(QString::number(track->peak)));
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
        const std::optional<ReplayGainValue> played = Measured(DecodeMp3(folder + "/tagged.mp3"));
        QVERIFY(played && std::abs(PeakOf(Only(frames, "REPLAYGAIN_TRACK_PEAK")) - played->peak) < 0.005);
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

    // A track kept for an album lets go of its meter once finished and keeps its blocks: the
    // album's loudness from them is the meter's own over all its tracks, at any rate, however the
    // samples were handed over; a track's own values stay as they were.
    void albumFromKeptBlocksIsTheMeters_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("44100 stereo") << 44100 << 2;
        QTest::newRow("48000 mono") << 48000 << 1;
        QTest::newRow("22050 stereo") << 22050 << 2;
        QTest::newRow("11025 mono, 100 ms rounded") << 11025 << 1;
    }
    void albumFromKeptBlocksIsTheMeters()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        std::vector<std::unique_ptr<TrackLoudness>> kept;
        std::vector<std::unique_ptr<TrackLoudness>> metered;
        const std::vector<std::pair<double, int>> tracks{{2.3, 16000}, {1.7, 900}, {3.1, 6000}};
        for (const auto& [seconds, amplitude] : tracks) {
            Pcm tone = Tone(220 * seconds, rate, channels, seconds, amplitude);
            // A silent stretch in the middle, which the gates leave out.
            std::fill(tone.samples.begin() + qsizetype(tone.samples.size() / 3),
                      tone.samples.begin() + qsizetype(tone.samples.size() / 2), int16_t(0));
            kept.push_back(std::make_unique<TrackLoudness>(channels, rate, true));
            metered.push_back(std::make_unique<TrackLoudness>(channels, rate));
            for (int64_t at = 0; at < tone.Frames(); at += 1000) {
                const int64_t n = std::min<int64_t>(1000, tone.Frames() - at);
                kept.back()->Add(tone.samples.data() + at * channels, n);
                metered.back()->Add(tone.samples.data() + at * channels, n);
            }
            const std::optional<ReplayGainValue> before = kept.back()->Track();
            kept.back()->Finish();
            QVERIFY(before && kept.back()->Track());
            QCOMPARE(kept.back()->Track()->gain, before->gain);
            QCOMPARE(kept.back()->Track()->peak, before->peak);
        }
        const auto pointers = [](const std::vector<std::unique_ptr<TrackLoudness>>& list) {
            std::vector<const TrackLoudness*> out;
            for (const auto& track : list)
                out.push_back(track.get());
            return out;
        };
        const std::optional<ReplayGainValue> fromBlocks = TrackLoudness::Album(pointers(kept));
        const std::optional<ReplayGainValue> fromMeters = TrackLoudness::Album(pointers(metered));
        QVERIFY(fromBlocks && fromMeters);
        QVERIFY2(std::abs(fromBlocks->gain - fromMeters->gain) < 1e-9,
                 qPrintable(QStringLiteral("%1 %2").arg(fromBlocks->gain, 0, 'g', 17).arg(fromMeters->gain, 0, 'g', 17)));
        QCOMPARE(fromBlocks->peak, fromMeters->peak);
        // The quiet track pulls the album below the loud one's own gain: all three count.
        QVERIFY(fromBlocks->gain > kept[0]->Track()->gain + 0.5);
    }

    // An album is its album tag with its album artist, or without one its artist; a file
    // without an album tag is a single and belongs to none.
    void albumOfATrack_data()
    {
        using Fields = std::map<QString, QString>;
        QTest::addColumn<Fields>("first");
        QTest::addColumn<Fields>("second");
        QTest::addColumn<bool>("sameAlbum");
        QTest::newRow("same album and artist") << Fields{{"ALBUM", "A"}, {"ARTIST", "X"}}
                                               << Fields{{"ALBUM", "A"}, {"ARTIST", "X"}} << true;
        QTest::newRow("one title, two artists") << Fields{{"ALBUM", "Live"}, {"ARTIST", "X"}}
                                                << Fields{{"ALBUM", "Live"}, {"ARTIST", "Y"}} << false;
        QTest::newRow("a compilation's album artist")
            << Fields{{"ALBUM", "Hits"}, {"ALBUMARTIST", "Various"}, {"ARTIST", "X"}}
            << Fields{{"ALBUM", "Hits"}, {"ALBUMARTIST", "Various"}, {"ARTIST", "Y"}} << true;
        QTest::newRow("two albums") << Fields{{"ALBUM", "A"}, {"ARTIST", "X"}}
                                    << Fields{{"ALBUM", "B"}, {"ARTIST", "X"}} << false;
        QTest::newRow("singles of one artist") << Fields{{"ARTIST", "X"}} << Fields{{"ARTIST", "X"}} << false;
        QTest::newRow("untagged") << Fields{} << Fields{} << false;
    }
    void albumOfATrack()
    {
        using Fields = std::map<QString, QString>;
        QFETCH(Fields, first);
        QFETCH(Fields, second);
        QFETCH(bool, sameAlbum);
        const QString folder = Folder(QStringLiteral("albums/%1").arg(QTest::currentDataTag()));
        QVERIFY(WriteTaggedFlac(folder + "/1.flac", first));
        QVERIFY(WriteTaggedFlac(folder + "/2.flac", second));
        const QString one = AlbumGains::AlbumOf(folder + "/1.flac");
        const QString two = AlbumGains::AlbumOf(folder + "/2.flac");
        QCOMPARE(one.isEmpty(), !first.count("ALBUM"));
        QCOMPARE(!one.isEmpty() && one == two, sameAlbum);
    }

    // The tracks of one album each get the gain of all three together, as loudgain computes it
    // on our MP3s, and the audio stays as it was encoded; also when the batch keeps no record of
    // its runs (as `convert` does when it removes no originals).
    void albumGainOverABatch_data()
    {
        QTest::addColumn<bool>("keepRecords");
        QTest::newRow("records kept") << true;
        QTest::newRow("no records kept") << false;
    }
    void albumGainOverABatch()
    {
        QFETCH(bool, keepRecords);
        const QString folder = Folder("album");
        const QString out = Folder("album-out");
        const QStringList names{"loud", "quiet", "middle"};
        const QList<int> amplitudes{16384, 3277, 9830};
        BatchModel model;
        model.SetKeepConverted(keepRecords);
        for (int i = 0; i < names.size(); ++i) {
            const QString source = folder + "/" + names[i] + ".wav";
            QVERIFY(WriteBytes(source, MakeWav(Tone(330.0 * (i + 1), 44100, 2, 1.5, amplitudes[i]), InfoChunk("Album"))));
            model.Add(source);
        }
        QVERIFY(RunBatch(model, out));
        QCOMPARE(model.Counts().converted, 3);

        QStringList mp3s;
        for (const QString& name : names)
            mp3s << out + "/" + name + ".mp3";
        const auto reference = Loudgain(mp3s, true);
        QVERIFY2(reference.count("Album"), "loudgain is missing or failed (scripts/setup installs it)");
        for (const QString& mp3 : mp3s) {
            const auto frames = ReplayGainFrames(mp3);
            QCOMPARE(frames.size(), size_t(4));
            const double track = GainOf(Only(frames, "REPLAYGAIN_TRACK_GAIN"));
            const double album = GainOf(Only(frames, "REPLAYGAIN_ALBUM_GAIN"));
            QVERIFY2(std::abs(track - reference.at(QFileInfo(mp3).fileName()).gain) <= 0.1, qPrintable(mp3));
            QVERIFY2(std::abs(album - reference.at("Album").gain) <= 0.1,
                     qPrintable(QStringLiteral("ours %1, loudgain %2").arg(album).arg(reference.at("Album").gain)));
            QVERIFY(std::abs(PeakOf(Only(frames, "REPLAYGAIN_ALBUM_PEAK")) - reference.at("Album").peak) < 0.002);
            QCOMPARE(DecodeMp3(mp3).Frames(), int64_t(44100 * 3 / 2));  // the audio intact
        }
        // The batch knows its outputs for what it wrote, where it keeps them.
        QCOMPARE(model.ConvertedSources().size(), size_t(keepRecords ? 3 : 0));
        for (const ConvertedSource& converted : model.ConvertedSources())
            QCOMPARE(platform::IdentityOf(converted.target), converted.written);
        QVERIFY(TakeTemporaryOutputsIn(out).isEmpty());
    }

    // Files without an album tag are singles, however many share a folder: each gets its own
    // track gain and no album gain.
    void untaggedSinglesGetNoAlbumGain()
    {
        const QString folder = Folder("singles");
        const QString out = Folder("singles-out");
        BatchModel model;
        for (const QString name : {"quiet", "loud"}) {
            QVERIFY(WriteBytes(folder + "/" + name + ".wav",
                               MakeWav(Tone(440, 44100, 2, 1.0, name == QLatin1String("loud") ? 16000 : 300))));
            model.Add(folder + "/" + name + ".wav");
        }
        QVERIFY(RunBatch(model, out));
        QCOMPARE(model.Counts().converted, 2);
        for (const QString name : {"quiet", "loud"}) {
            const auto frames = ReplayGainFrames(out + "/" + name + ".mp3");
            QCOMPARE(frames.count("REPLAYGAIN_TRACK_GAIN"), size_t(1));
            QCOMPARE(frames.count("REPLAYGAIN_ALBUM_GAIN"), size_t(0));
            QCOMPARE(frames.count("REPLAYGAIN_ALBUM_PEAK"), size_t(0));
        }
    }

    // An album's outputs stay under their temporary names until the album is measured, so that
    // none is ever in place without its album gain: while the batch asks about the second
    // track's target (a kill would come as well then), the first track's old target is as it
    // was. Declining the second leaves the album incomplete: the first gets its track gain only.
    void albumOutputsWaitForTheirAlbum_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("second replaced") << true;
        QTest::newRow("second declined") << false;
    }
    void albumOutputsWaitForTheirAlbum()
    {
        QFETCH(bool, replace);
        const QString folder = Folder(QStringLiteral("waiting/%1").arg(QTest::currentDataTag()));
        const QString out = Folder(QStringLiteral("waiting-out/%1").arg(QTest::currentDataTag()));
        BatchPlan plan = AskingPlanInto(out);
        for (const QString name : {"one", "two"}) {
            QVERIFY(WriteBytes(folder + "/" + name + ".wav", MakeWav(Tone(440, 44100, 2, 1.0), InfoChunk("Album"))));
            QVERIFY(WriteBytes(out + "/" + name + ".mp3", "old " + name.toUtf8()));
            plan.items.push_back({EntryId(plan.items.size() + 1), folder + "/" + name + ".wav", Conversion::ToMp3, QString()});
        }
        plan.options.SetDeleteOriginal(1);  // each output is checked once it is in place
        Reports reports;
        QStringList withoutAlbumGain;
        reports.onEnded = [&](const RunOutcome& outcome) {
            if (outcome.result && !ReplayGainFrames(outcome.target).count("REPLAYGAIN_ALBUM_GAIN"))
                withoutAlbumGain << QFileInfo(outcome.target).fileName();
        };
        QStringList asked;
        QByteArray firstWhenAsked;
        int heldWhenAsked = -1;
        reports.answer = [&](const QString& target) {
            asked << QFileInfo(target).fileName();
            if (asked.size() == 2) {
                firstWhenAsked = ReadBytes(out + "/one.mp3");
                heldWhenAsked = int(TemporaryOutputsIn(out).size());
            }
            return replace ? OverwriteAnswer::Yes : asked.size() == 1 ? OverwriteAnswer::Yes : OverwriteAnswer::No;
        };
        BatchRunner runner(reports, std::move(plan));
        QVERIFY(reports.Wait());
        runner.Join();

        QCOMPARE(asked, (QStringList{"one.mp3", "two.mp3"}));
        QCOMPARE(firstWhenAsked, QByteArray("old one"));  // the old target as it was
        QCOMPARE(heldWhenAsked, 1);                        // the new one waiting beside it
        QCOMPARE(int(reports.ended.size()), replace ? 2 : 1);
        for (const RunOutcome& outcome : reports.ended) {
            QVERIFY(outcome.result);
            QVERIFY(outcome.targetCheck);
            QCOMPARE(outcome.targetCheck->Reason(), QString());
            QCOMPARE(outcome.written, platform::IdentityOf(outcome.target));
        }
        QCOMPARE(withoutAlbumGain, replace ? QStringList{} : QStringList{"one.mp3"});
        const auto first = ReplayGainFrames(out + "/one.mp3");
        QCOMPARE(first.count("REPLAYGAIN_TRACK_GAIN"), size_t(1));
        QCOMPARE(first.count("REPLAYGAIN_ALBUM_GAIN"), size_t(replace ? 1 : 0));
        if (!replace)
            QCOMPARE(ReadBytes(out + "/two.mp3"), QByteArray("old two"));
        QVERIFY(TakeTemporaryOutputsIn(out).isEmpty());
    }

    // A track of an album written where nothing can be measured (a target that is a device)
    // leaves the album without its album gain: the outputs it held are put in place at once,
    // not kept waiting, files open, until the batch ends.
    void anUnmeasuredTrackLetsItsAlbumGo()
    {
        const QString folder = Folder("unmeasured");
        const QString out = Folder("unmeasured-out");
        BatchPlan plan = AskingPlanInto(out);
        for (const QString name : {"one", "two", "three"}) {
            QVERIFY(WriteBytes(folder + "/" + name + ".wav", MakeWav(Tone(440, 44100, 2, 1.0), InfoChunk("Album"))));
            plan.items.push_back({EntryId(plan.items.size() + 1), folder + "/" + name + ".wav", Conversion::ToMp3, QString()});
        }
        QVERIFY(QFile::link("/dev/null", out + "/two.mp3"));
        QVERIFY(WriteBytes(out + "/three.mp3", "old three"));
        Reports reports;
        std::optional<bool> firstInPlaceWhenAsked;
        reports.answer = [&](const QString& target) {
            if (QFileInfo(target).fileName() == QLatin1String("three.mp3"))
                firstInPlaceWhenAsked = QFileInfo::exists(out + "/one.mp3");
            return OverwriteAnswer::Yes;
        };
        BatchRunner runner(reports, std::move(plan));
        QVERIFY(reports.Wait());
        runner.Join();

        QCOMPARE(int(reports.ended.size()), 3);
        for (const RunOutcome& outcome : reports.ended)
            QVERIFY(outcome.result);
        QCOMPARE(firstInPlaceWhenAsked, std::optional<bool>(true));
        for (const QString name : {"one", "three"}) {
            const auto frames = ReplayGainFrames(out + "/" + name + ".mp3");
            QCOMPARE(frames.count("REPLAYGAIN_TRACK_GAIN"), size_t(1));
            QCOMPARE(frames.count("REPLAYGAIN_ALBUM_GAIN"), size_t(0));
        }
        QVERIFY(TakeTemporaryOutputsIn(out).isEmpty());
    }

    // An output that cannot be put in place once its album is measured (its temporary file went
    // while it waited) is that file's failure, said with its reason; the rest of the album is
    // put in place with the album gain, and the old target stays as it was.
    void aHeldOutputThatCannotBePutInPlaceFails()
    {
        const QString folder = Folder("lost-held");
        const QString out = Folder("lost-held-out");
        BatchPlan plan = AskingPlanInto(out);
        for (const QString name : {"one", "two"}) {
            QVERIFY(WriteBytes(folder + "/" + name + ".wav", MakeWav(Tone(440, 44100, 2, 1.0), InfoChunk("Album"))));
            plan.items.push_back({EntryId(plan.items.size() + 1), folder + "/" + name + ".wav", Conversion::ToMp3, QString()});
        }
        QVERIFY(WriteBytes(out + "/one.mp3", "old one"));
        QVERIFY(WriteBytes(out + "/two.mp3", "old two"));
        Reports reports;
        QStringList removed;
        reports.answer = [&](const QString& target) {
            if (target.endsWith("two.mp3"))
                removed = TakeTemporaryOutputsIn(out);  // the first track's, waiting
            return OverwriteAnswer::Yes;
        };
        BatchRunner runner(reports, std::move(plan));
        QVERIFY(reports.Wait());
        runner.Join();

        QCOMPARE(removed.size(), 1);
        QCOMPARE(int(reports.ended.size()), 2);
        std::map<QString, const RunOutcome*> byName;
        for (const RunOutcome& outcome : reports.ended)
            byName[QFileInfo(outcome.target).fileName()] = &outcome;
        QVERIFY(!byName.at("one.mp3")->result);
        QVERIFY2(byName.at("one.mp3")->result.Reason().contains("one.mp3"),
                 qPrintable(byName.at("one.mp3")->result.Reason()));
        QCOMPARE(ReadBytes(out + "/one.mp3"), QByteArray("old one"));
        QVERIFY(byName.at("two.mp3")->result);
        QCOMPARE(ReplayGainFrames(out + "/two.mp3").count("REPLAYGAIN_ALBUM_GAIN"), size_t(1));
        QVERIFY(TakeTemporaryOutputsIn(out).isEmpty());
    }

    // Old targets made read-only are replaced all the same, and the album gain goes in before the
    // rename, through the output's own descriptor: every track has it, and keeps the old mode.
    void readOnlyTargetsGetTheAlbumGain()
    {
        const QString folder = Folder("read-only");
        const QString out = Folder("read-only-out");
        BatchModel model;
        for (const QString name : {"one", "two"}) {
            QVERIFY(WriteBytes(folder + "/" + name + ".wav", MakeWav(Tone(440, 44100, 2, 1.0), InfoChunk("Album"))));
            QVERIFY(WriteBytes(out + "/" + name + ".mp3", "old"));
            QVERIFY(::chmod(QFile::encodeName(out + "/" + name + ".mp3").constData(), 0444) == 0);
            model.Add(folder + "/" + name + ".wav");
        }
        QVERIFY(RunBatch(model, out));
        QCOMPARE(model.Counts().converted, 2);
        for (const QString name : {"one", "two"}) {
            const QString mp3 = out + "/" + name + ".mp3";
            QCOMPARE(ReplayGainFrames(mp3).count("REPLAYGAIN_ALBUM_GAIN"), size_t(1));
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(mp3).constData(), &st) == 0);
            QCOMPARE(st.st_mode & 0777, mode_t(0444));
        }
    }

    // More files than an album has sharing one album are a library: they get their track gain
    // only, so a batch over a thousand of them keeps no measurement past its file.
    void aLibraryIsNoAlbum()
    {
        const QString folder = Folder("library");
        const QString out = Folder("library-out");
        const QByteArray wav = MakeWav(Tone(440, 8000, 1, 0.5), InfoChunk("Everything"));  // long enough to be measured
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

    // More albums waiting at once than outputs can be held open (their first tracks all listed
    // before any second one): every file still converts, the albums first met in the list get
    // their album gain, whichever worker reaches its files first, and those past the room keep
    // their track gain.
    void manyAlbumsWaitingAtOnceAllConvert()
    {
        const QString folder = Folder("interleaved");
        const QString out = Folder("interleaved-out");
        const int albums = 140;
        BatchModel model;
        for (const int track : {1, 2})
            for (int album = 0; album < albums; ++album) {
                const QString source = folder + QStringLiteral("/%1-%2.wav").arg(track).arg(album, 3, 10, QLatin1Char('0'));
                QVERIFY(WriteBytes(source, MakeWav(Tone(440, 8000, 1, 0.5), InfoChunk("Album " + QByteArray::number(album)))));
                model.Add(source);
            }
        QVERIFY(RunBatch(model, out));
        QCOMPARE(model.Counts().failed, 0);
        QCOMPARE(model.Counts().converted, 2 * albums);
        const int roomFor = int(AlbumGains::kMostWaiting / 2);
        for (const int track : {1, 2})
            for (int album = 0; album < albums; ++album) {
                const QString name = QStringLiteral("%1-%2").arg(track).arg(album, 3, 10, QLatin1Char('0'));
                const auto frames = ReplayGainFrames(out + "/" + name + ".mp3");
                QVERIFY2(frames.count("REPLAYGAIN_TRACK_GAIN") == 1, qPrintable(name));
                QVERIFY2(frames.count("REPLAYGAIN_ALBUM_GAIN") == (album < roomFor ? 1 : 0), qPrintable(name));
            }
        QVERIFY(TakeTemporaryOutputsIn(out).isEmpty());
    }

    // An album that was not converted whole gets no album gain; its tracks keep theirs and are
    // put in place at once.
    void incompleteAlbumGetsNoAlbumGain()
    {
        const QString folder = Folder("broken");
        const QString out = Folder("broken-out");
        BatchModel model;
        for (const QString name : {"one", "two"}) {
            QVERIFY(WriteBytes(folder + "/" + name + ".wav", MakeWav(Tone(440, 44100, 2, 1.0), InfoChunk("Album"))));
            model.Add(folder + "/" + name + ".wav");
        }
        // Its tags say it belongs; its audio is in no format there is.
        QVERIFY(WriteBytes(folder + "/three.wav", MakeWavOf(44100, 2, 0x4242, 16, QByteArray(4000, 1), InfoChunk("Album"))));
        QCOMPARE(AlbumGains::AlbumOf(folder + "/three.wav"), AlbumGains::AlbumOf(folder + "/one.wav"));
        model.Add(folder + "/three.wav");
        QVERIFY(RunBatch(model, out));
        QCOMPARE(model.Counts().converted, 2);
        QCOMPARE(model.Counts().failed, 1);
        for (const QString name : {"one", "two"}) {
            const auto frames = ReplayGainFrames(out + "/" + name + ".mp3");
            QCOMPARE(frames.size(), size_t(2));
            QCOMPARE(frames.count("REPLAYGAIN_TRACK_GAIN"), size_t(1));
        }
        QVERIFY(TakeTemporaryOutputsIn(out).isEmpty());
    }
};

WENDRAKE_THREADED_TEST(LoudnessTest)
#include "loudness_test.moc"
