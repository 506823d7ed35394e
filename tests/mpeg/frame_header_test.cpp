/*
 * Checks how FrameHeader decodes, accepts, measures and compares four-byte MPEG audio headers.
 * Each header is written as one 32-bit number, so its hex digits read in file order, and is split
 * into bytes before it reaches the class. Qt Test runs a slot ending in _data first and then calls
 * its partner once per row, where QFETCH picks the columns up by name and type. Headers are built
 * in two ways: the constructor, which throws on a bad header, and Decode, which returns an empty
 * optional.
 */
#include "core/mpeg/frame_header.h"
#include "core/mpeg/mpa_exception.h"
#include "support/test_main.h"

#include <QTest>

#include <array>

namespace {

std::array<uint8_t, 4> Bytes(uint32_t bytes)
{
    return {uint8_t(bytes >> 24), uint8_t(bytes >> 16), uint8_t(bytes >> 8), uint8_t(bytes)};
}

FrameHeader Header(uint32_t bytes)
{
    // The temporary array lives only until this statement ends, so the constructor must have read
    // all it needs by then.
    return FrameHeader(Bytes(bytes).data());
}

// Turns the constructor's outcome into a number a table row can hold: the exception's ID, or -1
// when the header is accepted.
int ErrorOf(uint32_t bytes)
{
    try {
        Header(bytes);
        return -1;
    } catch (const MpaException& e) {
        return e.GetErrorID();
    }
}

}  // namespace

class FrameHeaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesTheFields()
    {
        const FrameHeader h = Header(0xFFFB9064);
        QCOMPARE(h.VersionCode(), 3);
        QVERIFY(!h.Lsf());
        QCOMPARE(h.LayerIndex(), 2);
        QCOMPARE(h.BitRate(), 128000u);
        QCOMPARE(h.SamplingRate(), 44100u);
        QCOMPARE(h.Padding(), 0u);
        QCOMPARE(h.ChannelMode(), 1);
        QCOMPARE(h.ModeExtension(), 2);
        QVERIFY(!h.CrcProtected());
        QVERIFY(!h.Copyright());
        QVERIFY(h.Original());
        QCOMPARE(h.SamplesPerFrame(), 1152u);
        QCOMPARE(FrameHeader::VersionName(h.VersionCode()), QStringLiteral("MPEG 1"));
        QCOMPARE(FrameHeader::LayerName(h.LayerIndex()), QStringLiteral("Layer III"));
        QCOMPARE(FrameHeader::ChannelModeName(h.ChannelMode()), QStringLiteral("Joint Stereo"));
        QCOMPARE(FrameHeader::EmphasisName(3), QStringLiteral("CCIT J.17"));
        const FrameHeader flags = Header(0xFFFA910F);
        QVERIFY(flags.CrcProtected());
        QVERIFY(flags.Private());
        QVERIFY(flags.Copyright());
        QCOMPARE(flags.Emphasis(), 3);
    }

    void frameLengths_data()
    {
        QTest::addColumn<uint>("bytes");
        QTest::addColumn<uint>("length");
        QTest::addColumn<uint>("samples");
        // The length is rounded down: 144 * 128000 / 44100 is 417.96, hence 417. The MPEG 2 Layer
        // III row uses 72 in place of 144, as its frame has half the samples: 72 * 64000 / 22050
        // gives 208.
        QTest::newRow("MPEG 1 L3 128k 44.1k") << 0xFFFB9064u << 417u << 1152u;
        QTest::newRow("same with padding") << 0xFFFB9264u << 418u << 1152u;
        QTest::newRow("MPEG 2 L3 64k 22.05k") << 0xFFF38000u << 208u << 576u;
        QTest::newRow("MPEG 1 L1 32k 32k") << 0xFFFF1800u << 48u << 384u;
        QTest::newRow("MPEG 1 L1 padding is a slot of 4") << 0xFFFF1A00u << 52u << 384u;
        QTest::newRow("MPEG 1 L2 192k 48k") << 0xFFFDA400u << 576u << 1152u;
        QTest::newRow("MPEG 2.5 L3 8k 8k") << 0xFFE31800u << 72u << 576u;
        QTest::newRow("MPEG 2 L1 256k 16k") << 0xFFF7E800u << 768u << 384u;
    }
    void frameLengths()
    {
        QFETCH(uint, bytes);
        QFETCH(uint, length);
        QFETCH(uint, samples);
        const FrameHeader h = Header(bytes);
        QCOMPARE(h.CalcFrameLength(), length);
        QCOMPARE(h.SamplesPerFrame(), samples);
    }

    void validation_data()
    {
        QTest::addColumn<uint>("bytes");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("decodes");  // without throwing, as the stream-start search reads headers
        QTest::newRow("reserved version") << 0xFFEB9000u << 8 << false;
        QTest::newRow("reserved layer") << 0xFFF99000u << 8 << false;
        QTest::newRow("bit rate index 15") << 0xFFFBF000u << 8 << false;
        // The constructor refuses free format with its own ID, 9, while Decode still returns the
        // header. A second bad field, as in the next two rows, leaves the ID at 9 but makes Decode
        // come back empty.
        QTest::newRow("free format") << 0xFFFB0000u << 9 << true;
        QTest::newRow("free format beats bad sampling") << 0xFFFB0C00u << 9 << false;
        QTest::newRow("free format with reserved emphasis") << 0xFFFB0002u << 9 << false;
        QTest::newRow("free format L2 stereo") << 0xFFFD0000u << 9 << true;
        QTest::newRow("reserved sampling") << 0xFFFB9C00u << 8 << false;
        QTest::newRow("reserved emphasis") << 0xFFFB9002u << 8 << false;
        // MPEG 1 Layer II allows only some pairs of bit rate and channel mode: 224k is too high
        // for mono, 32k and 80k are for mono alone. The MPEG 2 row shows that the limit does not
        // extend to that version.
        QTest::newRow("L2 224k mono") << 0xFFFDB0C0u << 8 << false;
        QTest::newRow("L2 32k mono ok") << 0xFFFD10C0u << -1 << true;
        QTest::newRow("L2 32k stereo") << 0xFFFD1000u << 8 << false;
        QTest::newRow("L2 80k joint") << 0xFFFD5040u << 8 << false;
        QTest::newRow("L2 64k stereo ok") << 0xFFFD4000u << -1 << true;
        QTest::newRow("L2 384k stereo ok") << 0xFFFDE000u << -1 << true;
        QTest::newRow("MPEG 2 L2 8k stereo ok") << 0xFFF51000u << -1 << true;
    }
    void validation()
    {
        QFETCH(uint, bytes);
        QFETCH(int, error);
        QFETCH(bool, decodes);
        QCOMPARE(ErrorOf(bytes), error);
        const std::optional<FrameHeader> decoded = FrameHeader::Decode(Bytes(bytes).data());
        QCOMPARE(decoded.has_value(), decodes);
        if (decoded) {
            QCOMPARE(decoded->FreeFormat(), error == MpaException::FreeBitrate);
            // Free format names no bit rate to compute from, so a length of 0 must mark exactly
            // those headers.
            QCOMPARE(decoded->CalcFrameLength() == 0, decoded->FreeFormat());
        }
    }

    void compatibility_data()
    {
        QTest::addColumn<uint>("a");
        QTest::addColumn<uint>("b");
        QTest::addColumn<bool>("compatible");
        QTest::newRow("bit rate and padding differ") << 0xFFFB9000u << 0xFFFBB200u << true;
        QTest::newRow("stereo and joint") << 0xFFFB9000u << 0xFFFB9040u << true;
        QTest::newRow("flag bits differ") << 0xFFFB9000u << 0xFFFA910Cu << true;
        QTest::newRow("stereo and mono") << 0xFFFB9000u << 0xFFFB90C0u << false;
        QTest::newRow("sampling rate") << 0xFFFB9000u << 0xFFFB9400u << false;
        QTest::newRow("version") << 0xFFFB9000u << 0xFFF39000u << false;
        QTest::newRow("layer") << 0xFFFB9000u << 0xFFFD9000u << false;
        QTest::newRow("emphasis") << 0xFFFB9000u << 0xFFFB9001u << false;
    }
    void compatibility()
    {
        QFETCH(uint, a);
        QFETCH(uint, b);
        QFETCH(bool, compatible);
        QCOMPARE(Header(a).IsCompatibleWith(Header(b)), compatible);
        // Swapping the two headers must not change the answer.
        QCOMPARE(Header(b).IsCompatibleWith(Header(a)), compatible);
    }

    void sideInformation_data()
    {
        QTest::addColumn<uint>("bytes");
        QTest::addColumn<uint>("side");
        // The size depends on version and on mono or not, so joint stereo counts as two channels:
        // 32 and 17 bytes for MPEG 1, 17 and 9 for the lower versions.
        QTest::newRow("MPEG 1 stereo") << 0xFFFB9000u << 32u;
        QTest::newRow("MPEG 1 mono") << 0xFFFB90C0u << 17u;
        QTest::newRow("MPEG 2 joint") << 0xFFF38040u << 17u;
        QTest::newRow("MPEG 2.5 mono") << 0xFFE318C0u << 9u;
    }
    void sideInformation()
    {
        QFETCH(uint, bytes);
        QFETCH(uint, side);
        QCOMPARE(Header(bytes).SideInformationBytes(), side);
    }
};

WENDRAKE_TEST(FrameHeaderTest)
#include "frame_header_test.moc"
