// More than two channels mixed down by their layout: each channel of a 7.1 or 6.1 file carries
// its own tone, which must reach its own side (or both) at its own level, the LFE neither.
#include "core/base/conversion.h"
#include "core/io/log.h"
#include "core/tags/tag_transfer.h"
#include "core/convert/transcoder.h"
#include "core/audio/audio_source_reader.h"
#include "support/audio.h"
#include "support/flac_writer.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <cmath>

using namespace test;

namespace {

constexpr int kRate = 48000;
// Each tone is a whole multiple of 100 Hz, so over exactly this many frames the tones cancel out
// against one another. A shorter stretch with broken cycles would let one tone leak into the
// measurement of another.
constexpr int kFrames = kRate;  // one second: every tone below has whole cycles in it
// Peaks at 8192 of 32768 in 16 bits. The tolerances in the tests below are absolute and were set
// against this level, so changing it shifts how strict they are.
constexpr double kLevel = 0.25;
constexpr double k3dB = 0.70710678;

QString Path(const QString& name)
{
    return TestHome() + "/surround/" + name;
}

double FrequencyOf(int channel)
{
    // Channel 0 gets 300 Hz and channel 7 gets 1000 Hz. No two channels share a tone, so finding a
    // frequency in the output tells which source channel it came from.
    return 300.0 + 100.0 * channel;
}

// Channel c carries FrequencyOf(c) at kLevel of full scale (16 bits).
std::vector<int16_t> Tones(int channels)
{
    std::vector<int16_t> samples;
    // Frames outside, channels inside: the samples come out interleaved, as the WAV and FLAC
    // writers and AmplitudeIn take them.
    for (int f = 0; f < kFrames; ++f)
        for (int c = 0; c < channels; ++c)
            samples.push_back(int16_t(std::lround(kLevel * 32768 * std::sin(2 * M_PI * FrequencyOf(c) * f / kRate))));
    return samples;
}

// A WAVE_FORMAT_EXTENSIBLE file with the given channel mask.
QByteArray ExtensibleWav(int channels, uint32_t mask, const std::vector<int16_t>& samples)
{
    // Appends the low bytes of v, least significant first: 0x63F in four bytes becomes 3F 06 00
    // 00.
    auto le = [](QByteArray& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };
    QByteArray fmt;
    le(fmt, 0xFFFE, 2);
    le(fmt, uint32_t(channels), 2);
    le(fmt, kRate, 4);
    le(fmt, uint32_t(kRate * channels * 2), 4);
    le(fmt, uint32_t(channels * 2), 2);
    le(fmt, 16, 2);
    // Bytes that follow in the extension: 2 for the valid bits, 4 for the mask and 16 for the
    // subformat. With the 18 before them the fmt chunk is 40 bytes long.
    le(fmt, 22, 2);
    le(fmt, 16, 2);
    le(fmt, mask, 4);
    fmt.append(QByteArray::fromHex("0100000000001000800000aa00389b71"));  // PCM
    // The samples are copied in the machine's own byte order, which is what WAV expects only on a
    // little-endian one.
    const QByteArray data(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * 2));
    QByteArray out("RIFF");
    // Counts all that follows this field: "WAVE", two chunk headers of 8 bytes, and both bodies.
    // Eight channels give 4 + 8 + 40 + 8 + 768000 = 768060.
    le(out, uint32_t(4 + 8 + fmt.size() + 8 + data.size()), 4);
    out.append("WAVEfmt ");
    le(out, uint32_t(fmt.size()), 4);
    out.append(fmt).append("data");
    le(out, uint32_t(data.size()), 4);
    return out + data;
}

// The amplitude of one frequency in one channel of interleaved frames.
double AmplitudeIn(const std::vector<float>& samples, int channels, int channel, double frequency)
{
    // Projects the channel onto a sine and a cosine of the frequency. The hypotenuse of the two
    // sums does not depend on phase, so a shift in time by a codec does no harm. A sine of 0.25
    // sums to 0.25 * 48000 / 2 = 6000, and 2 * 6000 / 48000 gives 0.25 back. The samples must hold
    // at least kFrames frames.
    double s = 0, c = 0;
    for (int f = 0; f < kFrames; ++f) {
        const double v = samples[size_t(channels * f + channel)];
        s += v * std::sin(2 * M_PI * frequency * f / kRate);
        c += v * std::cos(2 * M_PI * frequency * f / kRate);
    }
    return 2.0 * std::hypot(s, c) / kFrames;
}

// The amplitude of one frequency in one channel of interleaved stereo.
double Amplitude(const std::vector<float>& stereo, int side, double frequency)
{
    return AmplitudeIn(stereo, 2, side, frequency);
}

// Side and back channels are one to the formats that know only one of them.
bool SameSpeaker(platform::Speaker a, platform::Speaker b)
{
    using S = platform::Speaker;
    // Folds back onto side before comparing, so BackLeft matches SideLeft but never SideRight;
    // every other speaker matches itself alone.
    const auto side = [](S s) { return s == S::BackLeft ? S::SideLeft : s == S::BackRight ? S::SideRight : s; };
    return side(a) == side(b);
}

using Weights = std::vector<std::pair<double, double>>;  // left, right per channel, before scaling

}  // namespace

// Lets QTest keep Weights in a data column and QFETCH take it out again. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Weights)

class SurroundTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(Path(""));
        // Two tests below look for messages in the log, so it has to be open before the first of
        // them runs.
        InitLog();
    }

    void eachChannelOnItsSide_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("channels");
        QTest::addColumn<uint32_t>("mask");  // 0: FLAC's own order
        QTest::addColumn<bool>("known");
        QTest::addColumn<Weights>("weights");
        // The centre goes to both sides 3 dB down, the surrounds to their own side 3 dB down, and
        // the back centre to both at half. The LFE is expected in neither.
        const std::pair<double, double> L{1, 0}, R{0, 1}, C{k3dB, k3dB}, LFE{0, 0}, Ls{k3dB, 0}, Rs{0, k3dB},
            Cs{0.5, 0.5};
        // FLAC: L R C LFE Ls Rs (back) Ls Rs (side); 6.1: L R C LFE Cs Ls Rs.
        QTest::newRow("7.1 FLAC") << "71.flac" << 8 << 0u << true << Weights{L, R, C, LFE, Ls, Rs, Ls, Rs};
        QTest::newRow("6.1 FLAC") << "61.flac" << 7 << 0u << true << Weights{L, R, C, LFE, Cs, Ls, Rs};
        QTest::newRow("7.1 WAV by its mask") << "71.wav" << 8 << 0x63Fu << true
                                            << Weights{L, R, C, LFE, Ls, Rs, Ls, Rs};
        // Side channels before the LFE: a mask in another order than the usual.
        QTest::newRow("5.1 side WAV by its mask") << "51side.wav" << 6 << 0x60Fu << true
                                                 << Weights{L, R, C, LFE, Ls, Rs};
        // A plain WAV says nothing: today's rule, alternately left and right beyond six.
        QTest::newRow("8 channels, no layout") << "8.wav" << 8 << 0xFFFFFFFFu << false
                                              << Weights{L, R, L, R, L, R, L, R};
    }
    // Writes the tones in the row's layout, reads the file back through the reader's default mix
    // to stereo, and measures every source tone on both sides.
    void eachChannelOnItsSide()
    {
        QFETCH(QString, name);
        QFETCH(int, channels);
        QFETCH(uint32_t, mask);
        QFETCH(bool, known);
        QFETCH(Weights, weights);
        const std::vector<int16_t> tones = Tones(channels);
        const QString path = Path(name);
        // Two mask values are markers, not masks: 0 writes a FLAC, and all bits set writes a plain
        // WAV without any mask. Anything else goes into an extensible header.
        if (mask == 0) {
            FlacFormat format;
            format.rate = kRate;
            format.channels = channels;
            QVERIFY(WriteFlac(path, std::vector<int32_t>(tones.begin(), tones.end()), format));
        } else if (mask == 0xFFFFFFFFu) {
            const QByteArray data(reinterpret_cast<const char*>(tones.data()), qsizetype(tones.size() * 2));
            QVERIFY(WriteBytes(path, MakeWavOf(kRate, channels, kWavePcm, 16, data)));
        } else {
            QVERIFY(WriteBytes(path, ExtensibleWav(channels, mask, tones)));
        }
        platform::AudioSourceReader reader;
        QVERIFY2(reader.Open(path), qPrintable(reader.ErrorText()));
        // Stereo although the file holds six to eight channels: the reader mixes down unless
        // KeepChannels is called, as the test further down does.
        QCOMPARE(reader.Channels(), 2);
        QCOMPARE(reader.LayoutKnown(), known);
        std::vector<float> stereo(size_t(2 * kFrames));
        QCOMPARE(reader.ReadFrames(stereo.data(), kFrames), int64_t(kFrames));
        double leftSum = 0, rightSum = 0;
        for (const auto& [l, r] : weights) {
            leftSum += l;
            rightSum += r;
        }
        // The louder side sets one scale for both, which keeps the balance and lets no side pass
        // full scale. In 7.1 each side sums to 1 + 3 * 0.7071 = 3.121, so the left front tone is
        // expected at 0.25 / 3.121 = 0.080.
        const double scale = std::max(leftSum, rightSum);
        for (int c = 0; c < channels; ++c) {
            const double left = Amplitude(stereo, 0, FrequencyOf(c));
            const double right = Amplitude(stereo, 1, FrequencyOf(c));
            const double wantLeft = kLevel * weights[size_t(c)].first / scale;
            const double wantRight = kLevel * weights[size_t(c)].second / scale;
            // The faintest tone expected at all, the back centre of 6.1, is 0.25 * 0.5 / 2.914 =
            // 0.043, so a lost channel cannot hide within 0.002.
            QVERIFY2(std::abs(left - wantLeft) < 0.002 && std::abs(right - wantRight) < 0.002,
                     qPrintable(QStringLiteral("channel %1: %2 / %3, expected %4 / %5")
                                    .arg(c)
                                    .arg(left)
                                    .arg(right)
                                    .arg(wantLeft)
                                    .arg(wantRight)));
        }
    }

    // FLAC, Opus, Ogg Vorbis and WAV keep every channel, each where it belongs in the format's
    // own order (or with a mask that says where, in a FLAC); an MP3 alone is mixed down.
    void everyChannelIsKeptWhereTheFormatHoldsIt_data()
    {
        QTest::addColumn<int>("conversion");
        QTest::addColumn<int>("channels");
        QTest::addColumn<uint32_t>("mask");    // of the source WAV; 0: a FLAC source in FLAC's order
        // An empty string expects the tag to be absent, not merely blank to the eye: the
        // comparison at the end runs for every FLAC target.
        QTest::addColumn<QString>("maskTag");  // the FLAC's WAVEFORMATEXTENSIBLE_CHANNEL_MASK
        QTest::addColumn<QString>("tool");
        QTest::newRow("FLAC of 5.1, in FLAC's own order") << int(Conversion::ToFlac) << 6 << 0x3Fu << "" << "flac";
        QTest::newRow("FLAC of 5.1 with side channels, which a mask says")
            << int(Conversion::ToFlac) << 6 << 0x60Fu << "0x060f" << "flac";
        QTest::newRow("FLAC of 7.1") << int(Conversion::ToFlac) << 8 << 0x63Fu << "" << "flac";
        // Mask 0x107 is front left, front right, front centre and back centre. FLAC's own four
        // channels are two front and two back, so only a mask can tell this layout.
        QTest::newRow("FLAC of quad with a centre, in the mask's order")
            << int(Conversion::ToFlac) << 4 << 0x107u << "0x0107" << "flac";
        QTest::newRow("Opus of 5.1, in Vorbis' order") << int(Conversion::ToOpus) << 6 << 0x3Fu << "" << "opusinfo";
        QTest::newRow("Opus of 5.1 with side channels") << int(Conversion::ToOpus) << 6 << 0x60Fu << "" << "opusinfo";
        QTest::newRow("Ogg Vorbis of 7.1") << int(Conversion::ToOgg) << 8 << 0x63Fu << "" << "ogginfo";
        QTest::newRow("Ogg Vorbis of 3.0 from a FLAC") << int(Conversion::ToOgg) << 3 << 0u << "" << "ogginfo";
        // No tool named: the outside check is skipped and the samples alone decide.
        QTest::newRow("WAV of 6.1 from a FLAC") << int(Conversion::ToWav) << 7 << 0u << "" << "";
    }
    // Converts a source with one tone per channel, then uses the speaker layout read from the
    // target to find which source channel each target channel must hold.
    void everyChannelIsKeptWhereTheFormatHoldsIt()
    {
        QFETCH(int, conversion);
        QFETCH(int, channels);
        QFETCH(uint32_t, mask);
        QFETCH(QString, maskTag);
        QFETCH(QString, tool);
        const Conversion to = Conversion(conversion);
        const std::vector<int16_t> tones = Tones(channels);
        // The name leaves out the mask, so rows with equally many channels share a source path;
        // each row writes its source anew before using it. The target name does carry the mask, in
        // decimal: 0x60F gives kept6-1551.
        const QString source = Path(QStringLiteral("kept%1%2").arg(channels).arg(mask == 0 ? ".flac" : ".wav"));
        if (mask == 0) {
            FlacFormat format;
            format.rate = kRate;
            format.channels = channels;
            QVERIFY(WriteFlac(source, std::vector<int32_t>(tones.begin(), tones.end()), format));
        } else {
            QVERIFY(WriteBytes(source, ExtensibleWav(channels, mask, tones)));
        }
        const platform::ChannelLayout from = mask == 0 ? platform::FlacLayout(channels)
                                                       : platform::LayoutOfWaveMask(mask, channels);
        const QString target = Path(QStringLiteral("kept%1-%2").arg(channels).arg(mask) + TargetExtension(to));
        // The log keeps growing over the tests, so only what this run adds is searched.
        const qsizetype logBefore = ReadBytes(LogPath()).size();
        Transcoder transcoder([](int) {});
        const RunResult run = transcoder.Convert(source, target, to, PlainEncoderSettings());
        QVERIFY2(run.Ok(), qPrintable(run.Reason()));
        QVERIFY(!ReadBytes(LogPath()).mid(logBefore).contains("mixed down"));

        platform::AudioSourceReader reader;
        QVERIFY2(reader.Open(target), qPrintable(reader.ErrorText()));
        // Has to come before the channel count, layout and frames are asked for; otherwise they
        // would describe the stereo mix.
        reader.KeepChannels();
        QCOMPARE(reader.Channels(), channels);
        const platform::ChannelLayout kept = reader.Layout();
        QCOMPARE(int(kept.size()), channels);
        // Zeroed because the read may come up two frames short, and the loops below still walk all
        // kFrames.
        std::vector<float> samples(size_t(channels * kFrames), 0.0f);
        QVERIFY(reader.ReadFrames(samples.data(), kFrames) >= kFrames - 2);
        const bool lossless = to == Conversion::ToFlac || to == Conversion::ToWav;
        for (int k = 0; k < channels; ++k) {
            int c = -1;  // the source channel of that speaker, else the one standing in for it
            for (int i = 0; i < channels; ++i)
                if (from[size_t(i)] == kept[size_t(k)] || (c < 0 && SameSpeaker(from[size_t(i)], kept[size_t(k)])))
                    c = i;
            QVERIFY2(c >= 0, qPrintable(QStringLiteral("channel %1 is no speaker of the source").arg(k)));
            // Lossless targets are compared sample by sample. Dividing a 16-bit value by 32768 is
            // exact in a float, so the expected side adds no rounding.
            if (lossless) {
                for (int f = 0; f < kFrames; ++f)
                    QCOMPARE(samples[size_t(f * channels + k)], float(tones[size_t(f * channels + c)]) / 32768.0f);
                continue;
            }
            const double own = AmplitudeIn(samples, channels, k, FrequencyOf(c));
            // The next source channel's tone, wrapping from the last to the first, stands for
            // leakage: channels that were swapped or blended show it here.
            const double other = AmplitudeIn(samples, channels, k, FrequencyOf((c + 1) % channels));
            // Opus codes the LFE for low frequencies alone: only that it carries no other channel.
            const bool opusLfe = to == Conversion::ToOpus && kept[size_t(k)] == platform::Speaker::Lfe;
            QVERIFY2((opusLfe || std::abs(own - kLevel) < 0.02) && other < 0.01,
                     qPrintable(QStringLiteral("channel %1: %2 of its own tone, %3 of another").arg(k).arg(own).arg(other)));
        }
        // Read as text, so the form counts too: 0x and four lowercase digits.
        if (to == Conversion::ToFlac)
            QCOMPARE(ReadCarriedTags(target).Text("WAVEFORMATEXTENSIBLE_CHANNEL_MASK"), maskTag);
        // Has the format's own tool judge the file. Without a verdict from ToolExit nothing is
        // compared, and the test rests on the checks above.
        if (!tool.isEmpty())
            if (const auto verdict = ToolExit(tool, tool == "flac" ? QStringList{"-t", "-s", target} : QStringList{target}))
                QCOMPARE(*verdict, 0);
    }

    // A source FLAC's channel mask says where its channels were: it is no tag to carry, and a
    // FLAC written gets its own where its channels need one.
    void aSourcesChannelMaskIsNoTag_data()
    {
        QTest::addColumn<int>("conversion");
        QTest::addColumn<QString>("mask");
        QTest::newRow("MP3") << int(Conversion::ToMp3) << "";
        QTest::newRow("Opus") << int(Conversion::ToOpus) << "";
        QTest::newRow("FLAC, side channels still") << int(Conversion::ToFlac) << "0x060f";
    }
    void aSourcesChannelMaskIsNoTag()
    {
        QFETCH(int, conversion);
        QFETCH(QString, mask);
        const Conversion to = Conversion(conversion);
        const std::vector<int16_t> tones = Tones(6);
        FlacFormat format;
        format.rate = kRate;
        format.channels = 6;
        // Spelled unlike the 0x060f expected from the FLAC row, so a comment merely copied across
        // would fail the test.
        format.comments = {{"TITLE", "Side"}, {platform::kChannelMaskComment, "0x60F"}};
        const QString source = Path("masked.flac");
        QVERIFY(WriteFlac(source, std::vector<int32_t>(tones.begin(), tones.end()), format));
        const QString target = Path("masked-out" + TargetExtension(to));
        Transcoder transcoder([](int) {});
        EncoderSettings settings = PlainEncoderSettings();
        // The source is a FLAC in every row, the FLAC row included, so the run is told to encode
        // even where the format stays the same.
        settings.reencode = true;
        const RunResult run = transcoder.Convert(source, target, to, settings);
        QVERIFY2(run.Ok(), qPrintable(run.Reason()));
        const CarriedTags tags = ReadCarriedTags(target);
        // Shows that tags are carried at all; without it, an empty mask could just mean that
        // nothing came across.
        QCOMPARE(tags.Text("TITLE"), QStringLiteral("Side"));
        QCOMPARE(tags.Text(platform::kChannelMaskComment), mask);
    }

    // Nothing clips: every channel at full scale at once stays within full scale.
    void fullScaleEverywhereDoesNotClip()
    {
        // A tenth of a second of the highest 16-bit value in all eight channels: the worst case
        // for a sum, as nothing cancels.
        std::vector<int32_t> loud(size_t(8 * 4800), 32767);
        FlacFormat format;
        format.rate = kRate;
        format.channels = 8;
        QVERIFY(WriteFlac(Path("loud.flac"), loud, format));
        platform::AudioSourceReader reader;
        QVERIFY(reader.Open(Path("loud.flac")));
        std::vector<float> stereo(2 * 4800);
        QCOMPARE(reader.ReadFrames(stereo.data(), 4800), int64_t(4800));
        // The lower bound matters as well: a mix scaled down too far would not clip either. Both
        // sides of 7.1 have the same sum, so each should reach 32767 / 32768.
        for (float v : stereo)
            QVERIFY2(v <= 1.0f && v > 0.99f, qPrintable(QString::number(v)));
    }

    // Encodes the same eight channels twice, without and with a mask, and expects the warning in
    // the first run alone.
    void unknownLayoutIsLogged()
    {
        const std::vector<int16_t> tones = Tones(8);
        const QByteArray data(reinterpret_cast<const char*>(tones.data()), qsizetype(tones.size() * 2));
        QVERIFY(WriteBytes(Path("plain8.wav"), MakeWavOf(kRate, 8, kWavePcm, 16, data)));
        const qsizetype from = ReadBytes(LogPath()).size();
        Transcoder transcoder([](int) {});
        QVERIFY(transcoder.EncodeToMp3(Path("plain8.wav"), Path("plain8.mp3"), PlainEncoderSettings()));
        QVERIFY(ReadBytes(LogPath()).mid(from).contains("does not say where its 8 channels belong"));
        QVERIFY(WriteBytes(Path("mask8.wav"), ExtensibleWav(8, 0x63F, tones)));
        // Measured again after the first run, whose warning would otherwise be found a second
        // time.
        const qsizetype again = ReadBytes(LogPath()).size();
        QVERIFY(transcoder.EncodeToMp3(Path("mask8.wav"), Path("mask8.mp3"), PlainEncoderSettings()));
        QVERIFY(!ReadBytes(LogPath()).mid(again).contains("does not say where"));
    }
};

WENDRAKE_TEST(SurroundTest)
#include "surround_test.moc"
