// An MP3 run writes its stream through the encoder interface and the loop every format shares:
// what lies between its tags must be, byte for byte, what the encoder makes of the source's
// samples when it is fed them directly, in pieces of another size, whatever the source's sample
// type, rate, channels, settings, tags, gain and read-ahead.
#include "core/audio/audio_source_reader.h"
#include "core/audio/mp3_audio_encoder.h"
#include "core/audio/mp3_encoder.h"
#include "core/convert/transcoder.h"
#include "core/io/output_file.h"
#include "core/settings/encoder_values.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <taglib/flacfile.h>
#include <taglib/xiphcomment.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace test;

namespace {

// Each row of the first test writes a synthetic source, runs it through Transcoder::EncodeToMp3,
// cuts the tags off both ends of the result and compares the rest with DirectStream, which opens a
// reader and an encoder of its own on the same source. DirectStream repeats the run's choices of
// rate, channels and sample type, so a change to those choices in the transcoder has to be matched
// there. The second test leaves the transcoder out and drives the encoder interface on an output
// file directly. Both tests keep their files in one folder under TestHome.
enum class Source { Wav16, Wav24, WavFloat, Flac16, Flac24, Vorbis };

QString Path(const QString& name)
{
    QDir().mkpath(TestHome() + "/mp3stream");
    return TestHome() + "/mp3stream/" + name;
}

// The tone's samples as a 24-bit or float WAV stores them.
QByteArray WideWav(const Pcm& pcm, bool floats)
{
    QByteArray data;
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        // A little below the 16-bit step, so that a source cut to 16 bits would sound otherwise.
        const double value = (pcm.samples[i] + 0.37 * std::sin(double(i))) / 32768.0;
        if (floats) {
            const float f = float(value);
            data.append(reinterpret_cast<const char*>(&f), sizeof f);
        } else {
            // The scale is 2^23 - 1, the largest 24-bit value. The first sample gets no offset, as
            // sin(0) is 0, so 16384 there becomes 0.5, then 4194303.5, which lround takes away
            // from zero to 4194304, or 0x400000.
            const auto v = int32_t(std::lround(value * 8388607.0));
            // Low byte first, as WAV stores it: 0x400000 goes out as 00 00 40. The masks keep the
            // two's complement bits of negative values, so -1 becomes FF FF FF.
            data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)).append(char((v >> 16) & 0xFF));
        }
    }
    return MakeWavOf(pcm.rate, pcm.channels, floats ? kWaveFloat : kWavePcm, floats ? 32 : 24, data);
}

bool WriteSource(const QString& path, Source kind, const Pcm& pcm, bool tagged)
{
    bool written = false;
    switch (kind) {
    case Source::Wav16: written = WriteBytes(path, MakeWav(pcm)); break;
    case Source::Wav24: written = WriteBytes(path, WideWav(pcm, false)); break;
    case Source::WavFloat: written = WriteBytes(path, WideWav(pcm, true)); break;
    case Source::Flac16: written = WriteSoundFile(path, pcm, SoundFileKind::Flac16); break;
    case Source::Flac24: written = WriteSoundFile(path, pcm, SoundFileKind::Flac24); break;
    case Source::Vorbis: written = WriteSoundFile(path, pcm, SoundFileKind::OggVorbis); break;
    }
    // Tags are added in a second pass over the finished file. That pass opens it as FLAC, so a row
    // may set tagged only with one of the FLAC kinds.
    if (!written || !tagged)
        return written;
    TagLib::FLAC::File file(QFile::encodeName(path).constData());
    // With true the comment block is created when the file has none. The file object owns it, so
    // it is not deleted here.
    TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
    comment->addField("TITLE", "A stream of its own");
    comment->addField("ARTIST", "The loop");
    return file.save();
}

// A name that matches no branch, such as "cbr", gets the plain settings. The run and DirectStream
// both take their settings from here by the same name, so they can't drift apart.
EncoderSettings Settings(const QString& name)
{
    EncoderSettings settings = PlainEncoderSettings();
    if (name == "vbr") {
        settings.vbr = 1;
        settings.bitRate = 32;
        settings.maxBitRate = 320;
        settings.vbrQuality = 2;
    } else if (name == "vbr 96-192") {
        settings.vbr = 1;
        settings.bitRate = 96;
        settings.maxBitRate = 192;
        settings.vbrQuality = 5;
    } else if (name == "cbr 192 mono") {
        settings.bitRate = 192;
        settings.mode = platform::ChannelMode::Mono;
    }
    return settings;
}

// The stream as the encoder makes it when it is handed the source straight, 1000 frames at a
// time, the Info/LAME frame over its first frame.
template <typename Sample>
QByteArray Encoded(platform::AudioSourceReader& reader, platform::Mp3Encoder& encoder)
{
    QByteArray stream;
    std::vector<Sample> samples(size_t(1000) * size_t(reader.Channels()));
    for (;;) {
        const int64_t n = reader.ReadFrames(samples.data(), 1000);
        // Zero or less ends the loop, and what was encoded so far is still finished below. The
        // last read may bring fewer than 1000 frames, so Encode is given n and not the buffer's
        // size.
        if (n <= 0)
            break;
        const auto mp3 = encoder.Encode(samples.data(), n);
        if (!mp3)
            return {};
        stream.append(reinterpret_cast<const char*>(mp3->data()), qsizetype(mp3->size()));
    }
    // Finish hands out what the encoder still holds back, so its bytes must be appended too.
    // InfoTag is asked for only afterwards, since that frame describes the whole stream.
    const auto last = encoder.Finish();
    if (!last)
        return {};
    stream.append(reinterpret_cast<const char*>(last->data()), qsizetype(last->size()));
    const QByteArray info = encoder.InfoTag();
    // The frame replaces as many bytes as it has, so the length stays the same: 417 bytes of it
    // over a 20000-byte stream leave 19583 of the stream's own. An empty frame leaves the stream
    // as it is.
    return info + stream.mid(info.size());
}

QByteArray DirectStream(const QString& source, const EncoderSettings& settings)
{
    platform::AudioSourceReader reader;
    if (!reader.Open(source))
        return {};
    // Taken before any resampling, so that the comparison below can tell whether the reader
    // changed the rate.
    const auto rate = uint32_t(reader.SampleRate());
    if (rate < encoder_values::kMinLameRate)
        reader.ResampleTo(int(encoder_values::kMinLameRate));
    platform::Mp3EncoderSetup setup = EncoderSetup(settings);
    setup.inputRate = reader.SampleRate();
    // The encoder resamples only if the reader has not and the source's rate is no MP3 rate. A
    // 96000 Hz source gets the nearest MP3 rate here; one at 44100 gets 0, and so does one the
    // reader has already raised, because its rate no longer equals the one noted above.
    setup.outputRate =
        uint32_t(reader.SampleRate()) == rate && !encoder_values::IsMp3Rate(rate) ? int(encoder_values::NearestMp3Rate(rate)) : 0;
    setup.channels = reader.Channels();
    setup.infoTag = true;
    auto encoder = platform::Mp3Encoder::Open(setup);
    if (!encoder)
        return {};
    // The buffer type has to follow the source's precision, because converting the samples first
    // could change the encoded bytes. Float leaves the switch and is handled by the last return.
    switch (reader.SourcePrecision()) {
    case platform::SamplePrecision::Int16: return Encoded<int16_t>(reader, *encoder);
    case platform::SamplePrecision::Int32: return Encoded<int32_t>(reader, *encoder);
    case platform::SamplePrecision::Float: break;
    }
    return Encoded<float>(reader, *encoder);
}

// The ID3v2 tag's length, header included; 0 without one.
qsizetype Id3v2Size(const QByteArray& file)
{
    if (!file.startsWith("ID3") || file.size() < 10)
        return 0;
    qsizetype size = 0;
    // The size is stored in four bytes of seven bits each, highest first. Bytes 00 00 02 01 give 2
    // * 128 + 1 = 257; the field leaves out the 10-byte header, so the result is 267.
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (uint8_t(file[i]) & 0x7F);
    return 10 + size;
}

// Where two streams first differ, for a failure that can be looked into; -1 when they are alike.
qsizetype FirstDifference(const QByteArray& a, const QByteArray& b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return i;
    // When one stream is the beginning of the other, they differ where the shorter ends: lengths 5
    // and 7 give 5.
    return a.size() == b.size() ? -1 : std::min(a.size(), b.size());
}

}  // namespace

// Lets the enum travel through addColumn and QFETCH. The macro specializes a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Source)

class Mp3StreamTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void streamIsTheEncodersOwn_data()
    {
        QTest::addColumn<Source>("kind");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<bool>("gain");
        QTest::addColumn<bool>("ahead");

        QTest::newRow("16-bit WAV, CBR") << Source::Wav16 << 44100 << 2 << "cbr" << false << false << false;
        QTest::newRow("16-bit WAV, VBR, gain") << Source::Wav16 << 44100 << 2 << "vbr" << false << true << false;
        QTest::newRow("24-bit WAV, VBR") << Source::Wav24 << 48000 << 2 << "vbr" << false << false << false;
        QTest::newRow("24-bit WAV, 96 kHz resampled") << Source::Wav24 << 96000 << 2 << "cbr" << false << true << false;
        QTest::newRow("float WAV, ranged VBR") << Source::WavFloat << 44100 << 2 << "vbr 96-192" << false << true << false;
        QTest::newRow("mono WAV, 37.8 kHz resampled") << Source::Wav16 << 37800 << 1 << "vbr" << false << false << false;
        QTest::newRow("mono WAV, 6 kHz raised") << Source::Wav16 << 6000 << 1 << "cbr" << false << false << false;
        QTest::newRow("stereo to mono, CBR 192") << Source::Wav16 << 22050 << 2 << "cbr 192 mono" << false << false << false;
        QTest::newRow("FLAC, tags") << Source::Flac16 << 44100 << 2 << "cbr" << true << false << false;
        QTest::newRow("FLAC, tags, gain, ahead") << Source::Flac16 << 44100 << 2 << "vbr" << true << true << true;
        QTest::newRow("24-bit FLAC, ahead") << Source::Flac24 << 48000 << 2 << "vbr 96-192" << false << false << true;
        QTest::newRow("Ogg Vorbis, gain, ahead") << Source::Vorbis << 44100 << 2 << "cbr" << false << true << true;
    }

    void streamIsTheEncodersOwn()
    {
        QFETCH(Source, kind);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QString, settings);
        QFETCH(bool, tagged);
        QFETCH(bool, gain);
        QFETCH(bool, ahead);
        // The row's name becomes a file name, each run of other characters turning into one
        // hyphen: "16-bit WAV, CBR" gives "16-bit-WAV-CBR". Row names must stay distinct after
        // this, or rows would share their files.
        const QString row = QString::fromUtf8(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        const bool flac = kind == Source::Flac16 || kind == Source::Flac24;
        const QString source = Path(row + (flac ? ".flac" : kind == Source::Vorbis ? ".ogg" : ".wav"));
        QVERIFY(WriteSource(source, kind, Tone(523.25, rate, channels, 1.3), tagged));

        Transcoder transcoder(Transcoder::ProgressSink{});
        transcoder.SetCopyTags(tagged);
        transcoder.SetReplayGain(gain);
        transcoder.SetReadAhead(ahead);
        transcoder.SetMeasureAlongside(ahead);
        const QString target = Path(row + ".mp3");
        const RunResult run = transcoder.EncodeToMp3(source, target, Settings(settings));
        QVERIFY2(run, qPrintable(run.Reason()));

        const QByteArray file = ReadBytes(target);
        const qsizetype front = Id3v2Size(file);
        // Gain alone is enough to bring an ID3v2 tag, since the ReplayGain values are stored in it
        // even when no tags are copied.
        QCOMPARE(front > 0, tagged || gain);
        QCOMPARE(file.mid(0, front).contains("TIT2"), tagged);
        QCOMPARE(file.mid(0, front).contains("REPLAYGAIN_TRACK_GAIN"), gain);
        // An ID3v1 tag is the last 128 bytes of a file and starts with "TAG". It is expected only
        // when tags are copied; the next check holds both ways, so a tag left on an untagged run
        // fails too.
        const qsizetype back = tagged ? 128 : 0;
        QCOMPARE(file.mid(file.size() - 128, 3) == "TAG", tagged);
        const QByteArray stream = file.mid(front, file.size() - front - back);

        const QByteArray direct = DirectStream(source, Settings(settings));
        // DirectStream returns an empty array on failure. Without this floor, an empty stream on
        // both sides would count as alike.
        QVERIFY(direct.size() > 4000);
        const qsizetype differ = FirstDifference(stream, direct);
        QVERIFY2(differ < 0, qPrintable(QStringLiteral("%1 bytes and %2 differ from byte %3")
                                            .arg(stream.size())
                                            .arg(direct.size())
                                            .arg(differ)));
    }

    // The encoder takes the source's samples as they come, writes each piece into the file and
    // shows it to its tap, and puts its Info/LAME frame where the stream starts.
    void encoderWritesWhatItShows()
    {
        const Pcm tone = Tone(880, 44100, 2, 0.4);
        platform::OutputFile out;
        const QString target = Path("interface.mp3");
        QVERIFY(out.Open(target));
        // Filler ahead of the stream, whose length is passed to OpenMp3Encoder as the stream's
        // start. An Info/LAME frame put at the file's beginning instead would overwrite it and
        // fail the checks below.
        const QByteArray front(333, 'x');
        QVERIFY(out.Write(front.constData(), front.size()));
        platform::Mp3EncoderSetup setup = EncoderSetup(PlainEncoderSettings());
        setup.inputRate = tone.rate;
        setup.channels = tone.channels;
        auto opened = platform::OpenMp3Encoder(out, setup, platform::SamplePrecision::Int16, front.size());
        QVERIFY2(opened, qPrintable(opened.Reason()));
        platform::Mp3AudioEncoder& encoder = **opened;
        QCOMPARE(encoder.Precision(), platform::SamplePrecision::Int16);
        QByteArray shown;
        // Set before the first Write, so that the tap sees the stream from its first byte; the
        // size check below counts on that.
        encoder.SetTap([&shown](std::span<const uint8_t> mp3) {
            shown.append(reinterpret_cast<const char*>(mp3.data()), qsizetype(mp3.size()));
        });
        QVERIFY(encoder.Write(tone.samples.data(), tone.Frames()));
        QVERIFY(encoder.Finish());
        QVERIFY(out.Commit());

        const QByteArray info = encoder.InfoTag();
        // An empty frame would let the comparisons below pass without showing anything.
        QVERIFY(info.size() > 100);
        const QByteArray file = ReadBytes(target);
        QCOMPARE(file.left(front.size()), front);
        QCOMPARE(file.mid(front.size(), info.size()), info);
        // The Info/LAME frame takes the place of bytes already written and shown, so it adds
        // nothing to the file's length.
        QCOMPARE(file.size(), front.size() + shown.size());
        // The comparison starts after the Info/LAME frame, because the tap was shown the first
        // frame as it stood before that frame was put over it.
        QCOMPARE(file.mid(front.size() + info.size()), shown.mid(info.size()));
    }
};

WENDRAKE_THREADED_TEST(Mp3StreamTest)
#include "mp3_stream_test.moc"
