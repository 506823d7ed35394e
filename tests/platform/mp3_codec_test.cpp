#include "core/audio/mp3_decoder.h"
#include "core/audio/mp3_encoder.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QTest>

#include <algorithm>

using namespace platform;

namespace {

// Encodes pcm in whole chunks; empty when any step failed.
QByteArray Encode(const test::Pcm& pcm, Mp3EncoderSetup setup)
{
    setup.inputRate = pcm.rate;
    setup.channels = pcm.channels;
    auto encoder = Mp3Encoder::Open(setup);
    if (!encoder)
        return {};
    QByteArray mp3;
    const int64_t frames = int64_t(pcm.samples.size()) / pcm.channels;
    for (int64_t at = 0; at < frames; at += Mp3Encoder::kChunkFrames) {
        const int64_t n = std::min(Mp3Encoder::kChunkFrames, frames - at);
        const auto bytes = encoder->Encode(pcm.samples.data() + at * pcm.channels, n);
        if (!bytes)
            return {};
        mp3.append(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    }
    const auto last = encoder->Finish();
    if (!last)
        return {};
    mp3.append(reinterpret_cast<const char*>(last->data()), qsizetype(last->size()));
    const QByteArray tag = encoder->InfoTag();
    return mp3.replace(0, tag.size(), tag);
}

struct Decoded {
    QByteArray pcm;
    uint32_t rate = 0;
    QString failure;
};

// Feeds mp3 in pieces of feedBytes, as a file read would.
Decoded Decode(const QByteArray& mp3, qsizetype feedBytes)
{
    Decoded out;
    auto decoder = Mp3Decoder::Open();
    if (!decoder) {
        out.failure = decoder.Reason();
        return out;
    }
    qsizetype fed = 0;
    for (;;) {
        const auto step = decoder->Next();
        const auto pcm = decoder->Pcm();
        out.pcm.append(reinterpret_cast<const char*>(pcm.data()), qsizetype(pcm.size()));
        if (!step) {
            out.failure = step.Reason();
            break;
        }
        if (*step == Mp3Decoder::Step::End)
            break;
        if (*step == Mp3Decoder::Step::NeedInput) {
            const qsizetype n = std::min(feedBytes, mp3.size() - fed);
            const auto done = decoder->Feed(reinterpret_cast<const uint8_t*>(mp3.constData()) + fed,
                                            size_t(n), fed + n == mp3.size());
            fed += n;
            if (!done) {
                out.failure = done.Reason();
                break;
            }
        }
    }
    out.rate = decoder->SampleRate();
    return out;
}

}  // namespace

class Mp3CodecTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedSetupsSayWhy_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no channels") << 0 << "the encoder takes one or two channels, not 0";
        QTest::newRow("three channels") << 3 << "the encoder takes one or two channels, not 3";
    }
    void refusedSetupsSayWhy()
    {
        QFETCH(int, channels);
        QFETCH(QString, reason);
        Mp3EncoderSetup setup;
        setup.channels = channels;
        const auto encoder = Mp3Encoder::Open(setup);
        QVERIFY(!encoder);
        QCOMPARE(encoder.Reason(), reason);
        QCOMPARE(Mp3Encoder::Alive(), size_t(0));
    }

    void samplesAfterTheEndAreRefused()
    {
        auto encoder = Mp3Encoder::Open(Mp3EncoderSetup{});
        QVERIFY(encoder);
        QCOMPARE(Mp3Encoder::Alive(), size_t(1));
        QVERIFY(encoder->Finish());
        const int16_t silence[4] = {};
        const auto late = encoder->Encode(silence, 2);
        QVERIFY(!late);
        QCOMPARE(late.Reason(), QStringLiteral("the encoder was given samples after its end"));
    }

    // With its Info tag an MP3 decodes to exactly the samples encoded, however it is fed.
    void encodedToneDecodesToItsLength_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("vbr");
        QTest::addColumn<int>("feedBytes");
        QTest::newRow("stereo CBR, big pieces") << 44100 << 2 << false << int(Mp3Decoder::kInputBytes);
        QTest::newRow("mono VBR, tiny pieces") << 22050 << 1 << true << 7;
        QTest::newRow("stereo VBR at 48 kHz") << 48000 << 2 << true << 1000;
    }
    void encodedToneDecodesToItsLength()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, vbr);
        QFETCH(int, feedBytes);
        const test::Pcm tone = test::Tone(440, rate, channels, 0.5);
        Mp3EncoderSetup setup;
        setup.vbr = vbr;
        setup.bitRate = vbr ? 32 : 128;
        setup.mode = channels == 1 ? ChannelMode::Mono : ChannelMode::JointStereo;
        const QByteArray mp3 = Encode(tone, setup);
        QVERIFY(!mp3.isEmpty());
        const Decoded decoded = Decode(mp3, feedBytes);
        QVERIFY2(decoded.failure.isEmpty(), qPrintable(decoded.failure));
        QCOMPARE(decoded.rate, uint32_t(rate));
        const qsizetype frames = qsizetype(tone.samples.size()) / channels;
        QCOMPARE(decoded.pcm.size(), frames * 4);  // always 16-bit stereo
    }

    void noFramesDecodeToNothing()
    {
        const Decoded decoded = Decode(QByteArray(5000, 'x'), 1024);
        QVERIFY(decoded.pcm.isEmpty());
        QCOMPARE(decoded.rate, 0u);
    }
};

WENDRAKE_TEST(Mp3CodecTest)
#include "mp3_codec_test.moc"
