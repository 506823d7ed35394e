/*
 * Checks how an MP3 file is scanned for its audio range and byte rate, and the length in seconds
 * worked out from them. Each test builds a file from synthetic frames, tags and junk, or encodes a
 * real one, then scans it by path. The rate comes from a usable Xing header or else from frame
 * headers, and the length is the audio range divided by it, rounded down. Scanning throws on
 * failure, while EstimateLength hands its errors back as values.
 */
#include "fixtures.h"
#include "core/mpeg/audio_file_scan.h"
#include "core/mpeg/mpa_exception.h"
#include "support/audio.h"
#include "support/recorders.h"
#include "support/test_main.h"

#include <QTest>

using namespace fixture;

namespace {

// Turns the outcome of a scan into one number, so that a table row can expect either: -1 for
// success, otherwise the id carried by the exception.
int ScanError(const QString& path)
{
    try {
        AudioFileScan scan(path);
        return -1;
    } catch (const MpaException& e) {
        return e.GetErrorID();
    }
}

// Writes the highest byte first, as the fields of a Xing header are stored: 4,800,000 becomes 00
// 49 3E 00.
QByteArray Be32(uint32_t v)
{
    QByteArray out;
    for (int i = 3; i >= 0; --i)
        out.append(char(v >> (8 * i)));
    return out;
}

}  // namespace

class ScanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constantRateFileWithId3v1()
    {
        QByteArray bytes = Frames(kMpeg1L3_128_Stereo, 4);
        // Zeros stand in for further audio, since the length follows from the byte count:
        // 4,010,000 ÷ 16,000 = 250.6, cut to 250. The 128 bytes of the tag must not count in the
        // range.
        bytes += QByteArray(4010000 - bytes.size(), '\0');
        bytes += Id3v1();
        const QString path = Write("cbr.mp3", bytes);
        AudioFileScan scan(path);
        QCOMPARE(scan.BytesPerSecond(), 16000u);
        QCOMPARE(scan.End() - scan.Begin(), 4010000u);
        QCOMPARE(GetEstimatedLength(path), 250u);
    }

    void xingHeaderGivesTheAverageRate()
    {
        // The 32 zero bytes fill the side information of an MPEG-1 stereo frame, after which the
        // Xing header is looked for. Flags 3 announce both a frame count and a byte count. 6,000
        // frames of 1,152 samples at 44,100 Hz last 156.7 s, taken as 156.
        const QByteArray xing = QByteArray(32, '\0') + "Xing" + Be32(3) + Be32(6000) + Be32(4800000);
        const QString path =
            Write("xing.mp3", Frame(kMpeg1L3_128_Stereo, xing) + Frames(kMpeg1L3_128_Stereo, 3));
        AudioFileScan scan(path);
        QVERIFY(scan.VbrHeader());
        QCOMPARE(scan.BytesPerSecond(), 30769u);  // 4,800,000 ÷ 156 s
    }

    void unusableXingCountsFallBackToTheFrameRate_data()
    {
        QTest::addColumn<uint>("frames");
        QTest::addColumn<uint>("bytes");
        // Each row would spoil a division: 0 or 10 frames (0.26 s) give zero whole seconds to
        // divide by, and 0 or 100 bytes over 156 s give a rate of zero, which the length is then
        // divided by.
        QTest::newRow("no frames") << 0u << 100000u;
        QTest::newRow("under a second") << 10u << 100000u;
        QTest::newRow("no bytes") << 6000u << 0u;
        QTest::newRow("fewer bytes than seconds") << 6000u << 100u;
    }
    void unusableXingCountsFallBackToTheFrameRate()
    {
        QFETCH(uint, frames);
        QFETCH(uint, bytes);
        const QByteArray xing = QByteArray(32, '\0') + "Xing" + Be32(3) + Be32(frames) + Be32(bytes);
        const QString path =
            Write("xing-bad.mp3", Frame(kMpeg1L3_128_Stereo, xing) + Frames(kMpeg1L3_128_Stereo, 3));
        AudioFileScan scan(path);
        QCOMPARE(scan.BytesPerSecond(), 16000u);
        QCOMPARE(GetEstimatedLength(path), uint32_t(417 * 4 / 16000));
    }

    void lowRateWalk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<uint>("rate");
        // A first frame at 32 kbit/s is not trusted to tell the rate: the scan walks on to a
        // faster frame and takes its rate, here 192,000 ÷ 8 = 24,000 bytes a second. The rows
        // below show that the walk is limited, and that without a faster frame in reach the low
        // rate stands.
        QTest::newRow("32, 32, 32 then 192")
            << Frames(kMpeg1L3_32_Stereo, 3) + Frames(kMpeg1L3_192_Stereo, 2) << 24000u;
        QTest::newRow("first frame above 32k stays")
            << Frames(kMpeg1L3_128_Stereo, 2) + Frames(kMpeg1L3_192_Stereo, 2) << 16000u;
        QTest::newRow("only low frames") << Frames(kMpeg1L3_32_Stereo, 40) << 4000u;
        QTest::newRow("high frame after 30 low ones is too far")
            << Frames(kMpeg1L3_32_Stereo, 30) + Frames(kMpeg1L3_192_Stereo, 2) << 4000u;
        QTest::newRow("walk resyncs over junk")
            << Frames(kMpeg1L3_32_Stereo, 3) + Junk(50) + Frames(kMpeg1L3_192_Stereo, 3) << 24000u;
    }
    void lowRateWalk()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(uint, rate);
        AudioFileScan scan(Write("walk.mp3", bytes));
        QCOMPARE(scan.BytesPerSecond(), rate);
    }

    void frameSearch_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        QTest::addColumn<uint>("begin");
        const QByteArray frames = Frames(kMpeg1L3_128_Stereo, 3);
        // The ID3v2 tag takes 10 + 2,048 bytes, so the first frame is at 2,058 + 1,000 = 3,058.
        QTest::newRow("junk after ID3v2") << Id3v2(2048) + Junk(1000) + frames << -1 << 3058u;
        QByteArray syncInJunk = Junk(1000);
        syncInJunk.replace(100, 4, QByteArray("\xFF\xFB\x90\x00", 4));  // no follower 417 ± 3 bytes on
        QTest::newRow("sync in junk without follower") << syncInJunk + frames << -1 << 1000u;
        // A frame counts only if a compatible one follows where its length says, give or take 3
        // bytes. Two bytes late is accepted; four bytes late drops the first frame, and the search
        // settles on 417 + 4 = 421.
        QTest::newRow("follower 2 bytes late") << Frame(kMpeg1L3_128_Stereo) + Junk(2) + frames << -1 << 0u;
        QTest::newRow("follower 4 bytes late") << Frame(kMpeg1L3_128_Stereo) + Junk(4) + frames << -1 << 421u;
        QTest::newRow("incompatible follower") << Frame(kMpeg1L3_128_Mono) + frames << -1 << 417u;
        QTest::newRow("16384 bytes of garbage") << QByteArray(16384, '\0') + frames << -1 << 16384u;
        // One byte beyond the limit, and the search gives up with error 6 although frames follow.
        // The rows with error 7 hold no usable frame at all. In both cases begin is only a filler,
        // as it is compared only after a successful scan.
        QTest::newRow("16385 bytes of garbage") << QByteArray(16385, '\0') + frames << 6 << 0u;
        QTest::newRow("only tags") << Id3v2(100) + Id3v1() << 7 << 0u;
        QTest::newRow("empty") << QByteArray() << 7 << 0u;
        QTest::newRow("3 bytes") << QByteArray("\xFF\xFB\x90", 3) << 7 << 0u;
        QTest::newRow("free-format frames only") << QByteArray("\xFF\xFB\x00\x00", 4).repeated(50) << 7 << 0u;
    }
    void frameSearch()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        QFETCH(uint, begin);
        const QString path = Write("search.mp3", bytes);
        QCOMPARE(ScanError(path), error);
        if (error < 0)
            QCOMPARE(AudioFileScan(path).Begin(), begin);
    }

    void estimateOfEncodedFilesIsWithinASecond_data()
    {
        QTest::addColumn<bool>("vbr");
        QTest::addColumn<bool>("header");
        QTest::addColumn<int>("bitRate");
        QTest::newRow("CBR without Info tag") << false << false << 128;
        QTest::newRow("CBR with Info tag") << false << true << 192;
        QTest::newRow("VBR with Xing") << true << true << 32;
    }
    void estimateOfEncodedFilesIsWithinASecond()
    {
        QFETCH(bool, vbr);
        QFETCH(bool, header);
        QFETCH(int, bitRate);
        EncoderSettings config = test::PlainEncoderSettings();
        config.vbr = vbr;
        config.vbrHeader = header;
        config.bitRate = uint32_t(bitRate);
        config.maxBitRate = 320;
        config.vbrQuality = 2;
        // A tone that grows louder and higher keeps a VBR encoder's rate moving.
        test::Pcm pcm = test::Tone(220, 44100, 2, 12.0);
        // Of every 7,919 samples the first 3,000 keep their sign and the others are inverted,
        // which puts abrupt steps into the tone. The factor 0.8 keeps each result within 16 bits.
        for (size_t i = 0; i < pcm.samples.size(); ++i)
            pcm.samples[i] = int16_t(pcm.samples[i] * (i % 7919 < 3000 ? 1 : -1) * 0.8);
        const QString path = test::TestHome() + "/mpeg/encoded.mp3";
        QVERIFY(test::EncodeToMp3(pcm, path, config));
        // Signed, so that an estimate below 12 gives a negative difference instead of wrapping
        // round.
        const int estimate = int(GetEstimatedLength(path));
        QVERIFY2(std::abs(estimate - 12) <= 1, qPrintable(QString::number(estimate)));
    }

    void estimateReportsItsErrorsAsValues_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("seconds");  // -1: none
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("corruptTag");
        // An end mark without a start mark. Such a tag is not cut off, so its 6,009 bytes count as
        // audio: 38,009 ÷ 16,000 is still 2 whole seconds.
        const QByteArray corruptLyrics3 = QByteArray(6000, 'x') + "LYRICSEND";
        QByteArray audio = Frames(kMpeg1L3_128_Stereo, 4);
        audio += QByteArray(32000 - audio.size(), '\0');  // two seconds at 16000 bytes a second
        QTest::newRow("clean") << audio << 2 << QString() << false;
        QTest::newRow("corrupt Lyrics3 tag") << audio + corruptLyrics3 << 2 << QString() << true;
        QTest::newRow("no frame") << Junk(100) << -1 << QStringLiteral("No frame found.") << false;
        QTest::newRow("no frame and a corrupt Lyrics3 tag")
            << Junk(100) + corruptLyrics3 << -1 << QStringLiteral("No frame found.") << true;
    }
    void estimateReportsItsErrorsAsValues()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, seconds);
        QFETCH(QString, error);
        QFETCH(bool, corruptTag);
        // Must exist before the estimate runs, to catch a message box it might raise.
        test::ScopedRecorder<test::MessageRecorder> boxes;
        const QString path = Write("estimate.mp3", bytes);
        const LengthEstimate estimate = EstimateLength(path);
        QCOMPARE(estimate.seconds.has_value(), seconds >= 0);
        if (seconds >= 0)
            QCOMPARE(int(*estimate.seconds), seconds);
        // One line that names the file, ready for a list's tooltip or the log.
        QCOMPARE(estimate.error, error.isEmpty() ? QString() : "'" + path + "' " + error);
        // Tag errors are kept apart from the main error: a corrupt tag is listed whether or not a
        // length was found, and its text has the path on a line of its own.
        QCOMPARE(estimate.tagErrors,
                 corruptTag ? QStringList{"'" + path + "'\nCorrupt Lyrics3 Tag"} : QStringList{});
        QCOMPARE(boxes->Messages().size(), 0);  // the analysis tells no one; its caller decides
    }
};

WENDRAKE_TEST(ScanTest)
#include "scan_test.moc"
