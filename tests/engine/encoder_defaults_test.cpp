// What an encoding run makes of the user's encoder settings: the bit reservoir, a new user's
// variable bit rate, and a VBR maximum that would make every frame alike.
#include "core/convert/transcoder.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <set>

using namespace test;

namespace {

QString Path(const QString& name)
{
    return TestHome() + "/encoder-defaults/" + name;
}

// The frames our own encoding run makes of pcm with settings; empty when the run failed.
std::vector<Mp3Frame> EncodedFrames(const QString& name, const Pcm& pcm, const EncoderSettings& settings)
{
    const QString wav = Path(name + ".wav");
    const QString mp3 = Path(name + ".mp3");
    if (!WriteBytes(wav, MakeWav(pcm)))
        return {};
    Transcoder transcoder(Transcoder::ProgressSink{});
    transcoder.SetReplayGain(false);
    if (!transcoder.EncodeToMp3(wav, mp3, settings))
        return {};
    return Mp3Frames(ReadBytes(mp3));
}

std::set<int> BitRates(const std::vector<Mp3Frame>& frames)
{
    std::set<int> rates;
    for (size_t i = 1; i < frames.size(); ++i)  // the Info frame says nothing of the audio
        rates.insert(frames[i].bitRate);
    return rates;
}

}  // namespace

class EncoderDefaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QDir().mkpath(Path({})); }

    // Frames lend each other unused bits unless the user asks for frames that stand alone.
    void bitReservoirIsUsedUnlessTurnedOff_data()
    {
        QTest::addColumn<bool>("vbr");
        QTest::addColumn<int>("noReservoir");
        QTest::addColumn<bool>("borrows");
        QTest::newRow("a new user's VBR") << true << 0 << true;
        QTest::newRow("CBR at 128") << false << 0 << true;
        QTest::newRow("VBR, no reservoir") << true << 1 << false;
        QTest::newRow("CBR, no reservoir") << false << 1 << false;
    }
    void bitReservoirIsUsedUnlessTurnedOff()
    {
        QFETCH(bool, vbr);
        QFETCH(int, noReservoir);
        QFETCH(bool, borrows);
        EncoderSettings settings;
        if (!vbr) {
            settings = PlainEncoderSettings();
            settings.mode = platform::ChannelMode::JointStereo;
        }
        settings.noReservoir = noReservoir;
        const auto frames = EncodedFrames(QTest::currentDataTag(), Bursts(2.0), settings);
        QVERIFY(frames.size() > 70);
        const bool borrowed =
            std::any_of(frames.begin(), frames.end(), [](const Mp3Frame& f) { return f.mainDataBegin > 0; });
        QCOMPARE(borrowed, borrows);
    }

    // A new user's MP3 is variable, between 32 and 320 kbit/s, and joint stereo.
    void newUserGetsVariableJointStereo()
    {
        const auto frames = EncodedFrames("new-user", Bursts(2.0), EncoderSettings());
        QVERIFY(frames.size() > 70);
        QVERIFY(std::all_of(frames.begin(), frames.end(), [](const Mp3Frame& f) { return f.mode == 1; }));
        const std::set<int> rates = BitRates(frames);
        QVERIFY2(rates.size() >= 3, qPrintable(QString::number(rates.size())));
        QVERIFY(*rates.begin() >= 32);
        QVERIFY(*rates.rbegin() > 128);
    }

    // The ends of the offered range are lame's own limits: at the lowest qualities the encoder
    // goes to a lower sample rate, whose frames may be smaller than 32 kbit/s, as lame -V9 makes.
    void lowestQualityGoesBelow32KbitsAsLameDoes()
    {
        const QString wav = Path("low-quality.wav");
        const QString mp3 = Path("low-quality.mp3");
        QVERIFY(WriteBytes(wav, MakeWav(Tone(440, 44100, 2, 4.0, 300))));  // quiet: few bits needed
        EncoderSettings settings;
        settings.vbrQuality = 9;
        Transcoder transcoder(Transcoder::ProgressSink{});
        transcoder.SetReplayGain(false);
        QVERIFY(transcoder.EncodeToMp3(wav, mp3, settings));
        const double kbits = double(QFileInfo(mp3).size()) * 8 / 4.0 / 1000;
        QVERIFY2(kbits < 32, qPrintable(QString::number(kbits)));
    }

    // With VBR on, a maximum not above the minimum would make every frame alike: it goes up to
    // 320 kbit/s. A maximum above the minimum is kept.
    void vbrMaximumNotAboveTheMinimumIsLifted_data()
    {
        QTest::addColumn<uint>("minimum");
        QTest::addColumn<uint>("maximum");
        QTest::addColumn<int>("highestAllowed");
        QTest::newRow("128 to 128") << 128u << 128u << 320;
        QTest::newRow("160 to 64") << 160u << 64u << 320;
        QTest::newRow("32 to 96, kept") << 32u << 96u << 96;
    }
    void vbrMaximumNotAboveTheMinimumIsLifted()
    {
        QFETCH(uint, minimum);
        QFETCH(uint, maximum);
        QFETCH(int, highestAllowed);
        EncoderSettings settings;
        settings.bitRate = minimum;
        settings.maxBitRate = maximum;
        const std::set<int> rates = BitRates(EncodedFrames(QTest::currentDataTag(), Bursts(2.0), settings));
        QVERIFY2(rates.size() >= 3, qPrintable(QString::number(rates.size())));
        QVERIFY(*rates.begin() >= int(minimum));
        QVERIFY(*rates.rbegin() <= highestAllowed);
        QVERIFY(*rates.rbegin() > int(std::min(minimum, maximum)));
    }
};

WENDRAKE_TEST(EncoderDefaultsTest)
#include "encoder_defaults_test.moc"
