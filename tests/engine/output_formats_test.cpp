// FLAC, Opus, Ogg Vorbis and WAV outputs: FLAC and WAV bit-exact at the source's depth, Vorbis at
// exactly the source's length and Opus within two samples, tags and the cover carried, the gain
// fields each format takes, each file accepted by its reference tool where that is installed.
#include "core/base/conversion.h"
#include "core/tags/tag_transfer.h"
#include "core/convert/transcoder.h"
#include "core/tags/written_tags.h"
#include "core/audio/audio_source_reader.h"
#include "support/audio.h"
#include "support/flac_writer.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <FLAC/metadata.h>
#include <taglib/flacfile.h>
#include <taglib/xiphcomment.h>

#include <zlib.h>

#include <cmath>

using namespace test;

namespace {

// The folder is shared by all tests here and is not emptied between them, so each test uses file
// names of its own.
QString Path(const QString& name)
{
    return TestHome() + "/formats/" + name;
}

// Every sample of a file as our reader delivers it, at full 32-bit scale.
struct Decoded {
    // The zeros stand for a file that could not be opened or read; see DecodeAll.
    int rate = 0;
    int channels = 0;
    std::vector<int32_t> samples;
    // Samples are interleaved, so 60000 samples in two channels are 30000 frames. The check on
    // channels keeps an empty result from dividing by zero.
    int64_t Frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
};

// Reads a file to its end in blocks. A failed open or a read error gives an empty Decoded and no
// partial data, so a test has to check the frame count as well when it compares two results.
Decoded DecodeAll(const QString& path)
{
    Decoded decoded;
    platform::AudioSourceReader reader;
    if (!reader.Open(path))
        return decoded;
    decoded.rate = reader.SampleRate();
    decoded.channels = reader.Channels();
    // ReadFrames counts frames, not samples, so the buffer needs 4096 times the channel count.
    std::vector<int32_t> chunk(4096 * size_t(reader.Channels()));
    // Zero ends the loop and a negative count is an error. The last block is usually short, so
    // just n frames of the buffer are appended; the rest is left over from the block before.
    while (const int64_t n = reader.ReadFrames(chunk.data(), 4096)) {
        if (n < 0)
            return {};
        decoded.samples.insert(decoded.samples.end(), chunk.begin(), chunk.begin() + n * reader.Channels());
    }
    return decoded;
}

// A 24-bit stereo FLAC whose low bits all carry something, so that a lost bit shows.
std::vector<int32_t> Samples24(int frames)
{
    std::vector<int32_t> samples;
    for (int i = 0; i < frames; ++i) {
        // The sine peaks at 3000000, well inside the 24-bit limit of 8388607, and | 1 sets the
        // lowest bit of each sample.
        samples.push_back(int32_t(std::lround(3000000 * std::sin(i * 0.031))) | 1);
        // A sawtooth from -4194303 to 4194303: frame 0 gives -4194303 and frame 1 gives -4186384.
        // The product is computed in int, so it would overflow beyond about 271000 frames; the
        // tests use at most 30000.
        samples.push_back(int32_t((i * 7919) % 8388607) - 4194303);
    }
    return samples;
}

// A PNG image of one colour, whole (a reference tool reads its size from it).
QByteArray MakePng(int width, int height, uint32_t rgb)
{
    // PNG stores its numbers with the highest byte first, whatever the machine's own order.
    const auto be32 = [](uint32_t v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    // The length in front counts the body alone, while the CRC covers the type and the body. That
    // is why the two are joined before the CRC is taken.
    const auto chunk = [&be32](const char* type, const QByteArray& body) {
        const QByteArray typed = QByteArray(type) + body;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()));
        return be32(uint32_t(body.size())) + typed + be32(uint32_t(crc));
    };
    QByteArray rows;
    // Each row is one filter byte and three bytes per pixel, so a 3 by 2 image packs 2 * (1 + 9) =
    // 20 bytes.
    for (int y = 0; y < height; ++y) {
        rows += '\0';  // no filter
        for (int x = 0; x < width; ++x)
            rows += QByteArray(1, char(rgb >> 16)) + char(rgb >> 8) + char(rgb);
    }
    QByteArray packed(qsizetype(compressBound(uLong(rows.size()))), '\0');
    // packedSize goes in as the room available, the worst case from compressBound, and comes out
    // as the size used. The truncate below then drops the unused tail, which would otherwise end
    // up in the IDAT chunk.
    uLongf packedSize = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.constData()),
             uLong(rows.size()));
    packed.truncate(qsizetype(packedSize));
    // After width and height come 8 bits per channel and colour type 2, plain RGB. The length 5 is
    // given because the text holds zero bytes, at which QByteArray would otherwise stop.
    const QByteArray header = be32(uint32_t(width)) + be32(uint32_t(height)) + QByteArray("\x08\x02\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}

// Each call uses a Transcoder of its own with a progress callback that does nothing, so no state
// passes from one conversion to the next. The result is returned unchecked for the caller to test
// and print.
RunResult Run(const QString& source, const QString& target, Conversion conversion, EncoderSettings settings = {})
{
    Transcoder transcoder([](int) {});
    transcoder.SetDiagnostics(nullptr);
    return transcoder.Convert(source, target, conversion, settings);
}

}  // namespace

// The tests follow one path: write a source file, convert it with Run, then read the target back
// with DecodeAll for the sound or ReadCarriedTags for the tags. Where a reference tool is
// installed, ToolExit also has it judge the file; without the tool that check is skipped and the
// test can still pass.
class OutputFormatsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before the other slots. They write straight into the folder and do not
    // create it themselves.
    void initTestCase() { QVERIFY(QDir().mkpath(Path({}))); }

    void flacIsBitExactAtTheSourcesDepth_data()
    {
        QTest::addColumn<int>("bits");
        QTest::newRow("a 16-bit source stays 16-bit") << 16;
        QTest::newRow("a 24-bit source stays 24-bit") << 24;
    }
    void flacIsBitExactAtTheSourcesDepth()
    {
        QFETCH(int, bits);
        std::vector<int32_t> samples = Samples24(30000);
        // Brings the 24-bit samples to the depth under test: 16 shifts by 8, so a peak of 3000000
        // becomes 11718, and 24 shifts by 0.
        for (int32_t& s : samples)
            s >>= (24 - bits);
        // The double ending keeps the source apart from depth16.flac, the target written further
        // down.
        const QString source = Path(QStringLiteral("depth%1.wav.flac").arg(bits));
        FlacFormat format;
        format.bits = bits;
        QVERIFY(WriteFlac(source, samples, format));
        // Through WAV first, so that the FLAC written is ours and not a copy.
        const QString wav = Path(QStringLiteral("depth%1.wav").arg(bits));
        const RunResult toWav = Run(source, wav, Conversion::ToWav);
        QVERIFY2(toWav.Ok(), qPrintable(toWav.Reason()));
        const QString flac = Path(QStringLiteral("depth%1.flac").arg(bits));
        const RunResult toFlac = Run(wav, flac, Conversion::ToFlac);
        QVERIFY2(toFlac.Ok(), qPrintable(toFlac.Reason()));

        const Decoded original = DecodeAll(source);
        // Both sides are at 32-bit scale, so samples of different depths can be compared directly.
        QCOMPARE(DecodeAll(wav).samples, original.samples);
        const Decoded back = DecodeAll(flac);
        // Two files that failed to decode would both be empty and compare equal; the frame count
        // rules that out.
        QCOMPARE(back.Frames(), int64_t(30000));
        QVERIFY(back.samples == original.samples);
        FLAC__StreamMetadata info;
        QVERIFY(FLAC__metadata_get_streaminfo(QFile::encodeName(flac).constData(), &info));
        // The depth has to be read from the header. A 16-bit source stored as 24-bit would decode
        // to the same values at 32-bit scale and pass the comparison above.
        QCOMPARE(int(info.data.stream_info.bits_per_sample), bits);
        // FLAC counts samples per channel here, so it is 30000 and not 60000 for stereo.
        QCOMPARE(qint64(info.data.stream_info.total_samples), qint64(30000));
        const QByteArray md5(reinterpret_cast<const char*>(info.data.stream_info.md5sum), 16);
        // An MD5 of zeros means in FLAC that none was recorded, and the tool below would then have
        // nothing to compare the audio with.
        QVERIFY(md5 != QByteArray(16, '\0'));
        if (const auto tool = ToolExit(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), flac}))
            QCOMPARE(*tool, 0);  // the MD5 checked against the decoded audio too
    }

    void lossyFormatsKeepTheSourcesLength_data()
    {
        QTest::addColumn<int>("conversion");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("tool");
        QTest::newRow("Vorbis at 44.1 kHz") << int(Conversion::ToOgg) << 44100 << QStringLiteral("ogginfo");
        QTest::newRow("Vorbis at 22.05 kHz mono") << int(Conversion::ToOgg) << 22050 << QStringLiteral("ogginfo");
        QTest::newRow("Opus at 48 kHz") << int(Conversion::ToOpus) << 48000 << QStringLiteral("opusinfo");
        QTest::newRow("Opus from 44.1 kHz") << int(Conversion::ToOpus) << 44100 << QStringLiteral("opusinfo");
    }
    void lossyFormatsKeepTheSourcesLength()
    {
        QFETCH(int, conversion);
        QFETCH(int, rate);
        QFETCH(QString, tool);
        // The 22.05 kHz row is the mono one; the others are stereo.
        const int channels = rate == 22050 ? 1 : 2;
        const Pcm pcm = Tone(1000, rate, channels, 0.77);  // no whole number of codec frames
        const QString source = Path(QStringLiteral("tone%1.wav").arg(rate));
        QVERIFY(WriteBytes(source, MakeWav(pcm)));
        const Conversion to = Conversion(conversion);
        // The rate and the extension together keep the targets apart: both Opus rows end alike,
        // and two rows share 44100.
        const QString target = Path(QStringLiteral("tone%1%2").arg(rate).arg(TargetExtension(to)));
        const RunResult run = Run(source, target, to);
        QVERIFY2(run.Ok(), qPrintable(run.Reason()));

        const Decoded back = DecodeAll(target);
        QCOMPARE(back.channels, channels);
        if (to == Conversion::ToOgg) {
            QCOMPARE(back.rate, rate);
            QCOMPARE(back.Frames(), pcm.Frames());
        } else {
            QCOMPARE(back.rate, 48000);  // Opus plays at 48 kHz
            // Opus output is resampled, so the length is compared in time: 0.77 s at 44.1 kHz is
            // about 33957 frames, which become about 36960 at 48 kHz.
            const double expected = double(pcm.Frames()) * 48000 / rate;
            QVERIFY2(std::abs(double(back.Frames()) - expected) <= 2,
                     qPrintable(QStringLiteral("%1 frames for %2").arg(back.Frames()).arg(expected)));
        }
        // The tone comes back as a tone: content, not only a length.
        Pcm heard{back.rate, back.channels, {}};
        // The top 16 bits of each 32-bit sample are the 16-bit value that the helpers for Pcm work
        // on.
        for (int32_t s : back.samples)
            heard.samples.push_back(int16_t(s >> 16));
        QVERIFY(std::abs(DominantFrequency(heard) - 1000) < 10);
        // The bounds are wide because lossy coding changes the peak a little, yet they still catch
        // silence, clipping or a wrong scale.
        QVERIFY(MaxAmplitude(heard) > 9000 && MaxAmplitude(heard) < 15000);
        if (const auto verdict = ToolExit(tool, {target}))
            QCOMPARE(*verdict, 0);
    }

    void tagsCoverAndTheGainEachFormatTakes_data()
    {
        QTest::addColumn<int>("conversion");
        QTest::addColumn<QString>("gainKey");
        QTest::addColumn<QString>("absentKey");
        QTest::newRow("FLAC: ReplayGain") << int(Conversion::ToFlac) << "REPLAYGAIN_TRACK_GAIN" << "R128_TRACK_GAIN";
        QTest::newRow("Vorbis: ReplayGain") << int(Conversion::ToOgg) << "REPLAYGAIN_TRACK_GAIN" << "R128_TRACK_GAIN";
        QTest::newRow("Opus: R128 alone") << int(Conversion::ToOpus) << "R128_TRACK_GAIN" << "REPLAYGAIN_TRACK_GAIN";
        QTest::newRow("WAV: ReplayGain") << int(Conversion::ToWav) << "REPLAYGAIN_TRACK_GAIN" << "R128_TRACK_GAIN";
    }
    void tagsCoverAndTheGainEachFormatTakes()
    {
        QFETCH(int, conversion);
        QFETCH(QString, gainKey);
        QFETCH(QString, absentKey);
        FlacFormat format;
        // Both gain fields are put into the source with values that are easy to recognise, so that
        // one carried over by mistake shows up in the target.
        format.comments = {{"TITLE", "Überschrift"}, {"ARTIST", "Band"}, {"TRACKNUMBER", "3"},
                           {"REPLAYGAIN_TRACK_GAIN", "+9.00 dB"}, {"R128_TRACK_GAIN", "1234"}};
        // Merely the PNG signature is real and the rest is filler. The cover has to be carried as
        // bytes, without being decoded.
        format.cover = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'c');
        std::vector<int32_t> samples = Samples24(20000);
        for (int32_t& s : samples)
            s >>= 8;
        const QString source = Path(QStringLiteral("tagged.flac"));
        QVERIFY(WriteFlac(source, samples, format));
        const Conversion to = Conversion(conversion);
        const QString target = Path(QStringLiteral("tagged-out") + TargetExtension(to));
        EncoderSettings settings;
        settings.reencode = true;  // FLAC to FLAC encoded, not copied
        const RunResult run = Run(source, target, to, settings);
        QVERIFY2(run.Ok(), qPrintable(run.Reason()));

        const CarriedTags tags = ReadCarriedTags(target);
        QCOMPARE(tags.Text(QStringLiteral("TITLE")), QStringLiteral("Überschrift"));
        QCOMPARE(tags.Text(QStringLiteral("ARTIST")), QStringLiteral("Band"));
        QCOMPARE(tags.cover, format.cover);
        // Measured on what was written, never the source's +9 dB or 1234.
        const QString gain = tags.Text(gainKey);
        QVERIFY(!gain.isEmpty());
        QVERIFY(!gain.contains(QLatin1String("9.00")) && gain != QLatin1String("1234"));
        // The source held both fields, so this also proves that the one the format does not take
        // was removed.
        QVERIFY(tags.Text(absentKey).isEmpty());
        // One comparison for both directions: the peak must be missing from Opus and present in
        // every other format of the table.
        QVERIFY(tags.Text(QStringLiteral("REPLAYGAIN_TRACK_PEAK")).isEmpty() == (to == Conversion::ToOpus));
        if (to == Conversion::ToFlac) {
            TagLib::FLAC::File file(QFile::encodeName(target).constData());
            QCOMPARE(int(file.pictureList().size()), 1);  // a PICTURE block of its own
            QCOMPARE(int(file.pictureList().front()->type()), int(TagLib::FLAC::Picture::FrontCover));
        }
        // Opus is left out because it plays at 48 kHz and is held to within two samples, not to an
        // exact count; lossyFormatsKeepTheSourcesLength covers it.
        if (to != Conversion::ToOpus)
            QCOMPARE(DecodeAll(target).Frames(), int64_t(20000));
    }

    // Every picture of the source, not only its front cover, in its order with its type and
    // description: FLAC in PICTURE blocks, Vorbis and Opus in METADATA_BLOCK_PICTURE fields, WAV
    // and MP3 in APIC frames.
    void everyPictureIsCarried_data()
    {
        QTest::addColumn<int>("conversion");
        QTest::addColumn<QString>("tool");  // its reference tool, which must accept it
        QTest::newRow("FLAC") << int(Conversion::ToFlac) << "flac";
        QTest::newRow("Ogg Vorbis") << int(Conversion::ToOgg) << "ogginfo";
        QTest::newRow("Opus") << int(Conversion::ToOpus) << "opusinfo";
        QTest::newRow("WAV") << int(Conversion::ToWav) << "";
        QTest::newRow("MP3") << int(Conversion::ToMp3) << "";
    }
    void everyPictureIsCarried()
    {
        QFETCH(int, conversion);
        QFETCH(QString, tool);
        const QString source = Path(QStringLiteral("pictures.flac"));
        QVERIFY(WriteFlac(source, FlacTone(440, FlacFormat{}, 20000, 0.3), FlacFormat{}));
        // The three types 3, 4 and 8 are front cover, back cover and artist in the numbering that
        // FLAC and ID3 share. The umlaut in the last description tests that the text keeps its
        // encoding.
        const std::vector<CarriedPicture> pictures = {
            {MakePng(3, 2, 0xff0000), "image/png", 3, "Front", 3, 2, 24, 0},
            {MakePng(2, 1, 0x00ff00), "image/png", 4, "Back side", 2, 1, 24, 0},
            {MakePng(1, 2, 0x0000ff), "image/png", 8, QStringLiteral("Künstlerin"), 0, 0, 0, 0},  // size not stated
        };
        {
            // The inner block closes the file before it is read again and converted. The false
            // skips reading the audio properties, which are not needed here.
            TagLib::FLAC::File file(QFile::encodeName(source).constData(), false);
            QVERIFY(file.isValid());
            // The true makes TagLib create the comment block if the file has none.
            file.xiphComment(true)->setTitle("With pictures");
            for (const CarriedPicture& carried : pictures) {
                // The unique_ptr owns the picture while its fields are set and gives it up in the
                // call to addPicture. Deleting it here as well would free it twice.
                auto picture = std::make_unique<TagLib::FLAC::Picture>();
                picture->setType(TagLib::FLAC::Picture::Type(carried.type));
                picture->setMimeType(TagLib::String(carried.mime.toStdString()));
                picture->setDescription(TagLib::String(carried.description.toStdString(), TagLib::String::UTF8));
                picture->setWidth(carried.width);
                picture->setHeight(carried.height);
                picture->setColorDepth(carried.depth);
                picture->setData(TagLib::ByteVector(carried.data.constData(), unsigned(carried.data.size())));
                file.addPicture(picture.release());  // the file owns it
            }
            QVERIFY(file.save());
        }
        // Checks the source first, so that a picture missing later is down to the conversion and
        // not to this setup.
        QCOMPARE(int(ReadCarriedTags(source).pictures.size()), 3);
        const Conversion to = Conversion(conversion);
        const QString target = Path(QStringLiteral("pictures-out") + TargetExtension(to));
        EncoderSettings settings;
        settings.reencode = true;
        const RunResult run = Run(source, target, to, settings);
        QVERIFY2(run.Ok(), qPrintable(run.Reason()));
        const CarriedTags tags = ReadCarriedTags(target);
        QCOMPARE(tags.Text(QStringLiteral("TITLE")), QStringLiteral("With pictures"));
        // QCOMPARE leaves the test when it fails, so the loop below cannot index past the end of
        // tags.pictures.
        QCOMPARE(int(tags.pictures.size()), 3);
        // Compares by position, so pictures that arrive complete but in another order fail too.
        // The third has a stated width of 0, which has to stay 0 and not be filled in from the
        // image.
        for (size_t i = 0; i < pictures.size(); ++i) {
            QCOMPARE(tags.pictures[i].type, pictures[i].type);
            QCOMPARE(tags.pictures[i].description, pictures[i].description);
            QCOMPARE(tags.pictures[i].mime, pictures[i].mime);
            QCOMPARE(tags.pictures[i].data, pictures[i].data);
            if (to != Conversion::ToWav && to != Conversion::ToMp3)  // APIC has no size fields
                QCOMPARE(tags.pictures[i].width, pictures[i].width);
        }
        // The cover is the front cover's data, here also the first picture.
        QCOMPARE(tags.cover, pictures[0].data);
        // WAV and MP3 name no tool and skip this. flac needs -t to test a file and -s to keep
        // quiet, while the two info tools take just the path.
        if (!tool.isEmpty())
            if (const auto verdict = ToolExit(tool, tool == "flac" ? QStringList{"-t", "-s", target} : QStringList{target}))
                QCOMPARE(*verdict, 0);
    }

    void opusGainIsToMinus23Lufs_data()
    {
        QTest::addColumn<double>("replayGain");
        QTest::addColumn<QString>("r128");
        // ReplayGain aims at -18 LUFS and R128 at -23, hence 5 dB less, and the field counts in
        // steps of 1/256 dB: (0 - 5) * 256 = -1280.
        QTest::newRow("at -18 LUFS: 5 dB down") << 0.0 << "-1280";
        // (6.5 - 5) * 256 = 384.
        QTest::newRow("a quiet track: raised less") << 6.5 << "384";
        // (200 - 5) * 256 = 49920 does not fit the signed 16-bit field, so it stops at 32767 and
        // does not wrap to a negative gain.
        QTest::newRow("beyond the field: clamped") << 200.0 << "32767";
    }
    void opusGainIsToMinus23Lufs()
    {
        QFETCH(double, replayGain);
        QFETCH(QString, r128);
        QCOMPARE(R128GainText(replayGain), r128);
    }

    // A read-only target is replaced with its tags, and keeps its mode.
    void aReadOnlyTargetKeepsItsMode()
    {
        // The source is a FLAC file, despite the variable's name.
        const QString wav = Path(QStringLiteral("mode.flac"));
        FlacFormat format;
        format.comments = {{"TITLE", "T"}};
        QVERIFY(WriteFlac(wav, Samples24(20000), FlacFormat{44100, 2, 24, true, format.comments, {}}));
        const QString target = Path(QStringLiteral("mode.ogg"));
        // The target exists with other content beforehand, so the title read back below can come
        // from nothing but the new file.
        QVERIFY(WriteBytes(target, "old"));
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const RunResult run = Run(wav, target, Conversion::ToOgg);
        QVERIFY2(run.Ok(), qPrintable(run.Reason()));
        QCOMPARE(ReadCarriedTags(target).Text(QStringLiteral("TITLE")), QStringLiteral("T"));
        // The gain is measured during the conversion and has to be stored as well, although the
        // file it replaces cannot be written to.
        QVERIFY(!ReadCarriedTags(target).Text(QStringLiteral("REPLAYGAIN_TRACK_GAIN")).isEmpty());
        // Masks out the two write bits and expects neither to be set, so the new file has not
        // gained write access.
        QCOMPARE(QFileInfo(target).permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup),
                 QFileDevice::Permissions{});
        // Gives the owner write access back, since WriteBytes could not open the file for writing
        // if the folder is used again.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    void aSourceInTheTargetsFormatIsCopiedUnlessReencoded_data()
    {
        QTest::addColumn<bool>("reencode");
        QTest::newRow("copied byte for byte") << false;
        QTest::newRow("encoded again when asked") << true;
    }
    void aSourceInTheTargetsFormatIsCopiedUnlessReencoded()
    {
        QFETCH(bool, reencode);
        const QString wav = Path(QStringLiteral("copy.wav"));
        QVERIFY(WriteBytes(wav, MakeWav(Tone(440, 48000, 2, 0.3))));
        const QString source = Path(QStringLiteral("copy-source.opus"));
        // The Opus source is made by the transcoder itself with the default settings, from a WAV.
        QVERIFY(Run(wav, source, Conversion::ToOpus).Ok());
        const QString target = Path(QStringLiteral("copy-target.opus"));
        EncoderSettings settings;
        settings.reencode = reencode;
        // Asking for a bit rate must not force an encoding by itself: with reencode false the
        // target still has to equal the source.
        settings.opusBitRate = 64;
        QVERIFY(Run(source, target, Conversion::ToOpus, settings).Ok());
        // Covers both rows: equal bytes when copied, different bytes when encoded again.
        QCOMPARE(ReadBytes(target) == ReadBytes(source), !reencode);
        // Without this, two files that read as empty would pass as a perfect copy.
        QVERIFY(!ReadBytes(target).isEmpty());
    }
};

WENDRAKE_TEST(OutputFormatsTest)
#include "output_formats_test.moc"
