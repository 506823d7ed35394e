#include "core/mpeg/vbr_header.h"
#include "fixtures.h"
#include "core/mpeg/audio_file_reader.h"
#include "core/mpeg/audio_frame.h"
#include "support/test_main.h"

#include <QTest>

using namespace fixture;

namespace {

// Keeps the low bytes of the value, highest first: 1000 in two bytes is 03 E8, and in one byte
// only E8 is left.
QByteArray Be(uint32_t v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(v >> (8 * i)));
    return out;
}

// A field whose flag is missing takes no space, so those after it move up. Flags 6, for instance,
// put the byte count straight after the flags. The table values run from 10 to 208 and fit in a
// byte.
QByteArray Xing(const char* id, uint32_t flags, uint32_t frames, uint32_t bytes, bool table, uint32_t quality)
{
    QByteArray out(id);
    out += Be(flags, 4);
    if (flags & 1)
        out += Be(frames, 4);
    if (flags & 2)
        out += Be(bytes, 4);
    if (flags & 4)
        for (int i = 0; i < 100; ++i)
            out.append(char(table ? i * 2 + 10 : 0));
    if (flags & 8)
        out += Be(quality, 4);
    return out;
}

QByteArray Vbri(uint32_t entriesStored, uint32_t entrySize, uint32_t framesPerEntry)
{
    QByteArray out("VBRI");
    out += Be(1, 2) + Be(1000, 2) + Be(75, 2) + Be(500000, 4) + Be(2000, 4);
    out += Be(entriesStored, 2) + Be(1, 2) + Be(entrySize, 2) + Be(framesPerEntry, 2);
    // The stored count is one less than the number of entries, hence the <=: a count of 99 is
    // followed by 100 entries, with values from 1000 to 1099.
    for (uint32_t i = 0; i <= entriesStored; ++i)
        out += Be(1000 + i, int(entrySize));
    return out;
}

std::unique_ptr<VbrHeaderBase> Detect(const QString& name, const QByteArray& bytes, uint32_t frameOffset = 0)
{
    uint32_t size = 0;
    static std::unique_ptr<AudioFileReader> reader;  // lives as long as the header uses it
    reader = std::make_unique<AudioFileReader>(Write(name, bytes), size);
    return AudioFrame(*reader, frameOffset).DetectVbrHeader();
}

}  // namespace

class VbrHeaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void xingFieldsFollowTheFlags()
    {
        const QByteArray frame =
            Frame(kMpeg1L3_128_Stereo, QByteArray(32, '\0') + Xing("Xing", 15, 6000, 4800000, true, 57));
        auto header = Detect("xing15.mp3", frame + Frames(kMpeg1L3_128_Stereo, 2));
        QVERIFY(dynamic_cast<XingHeader*>(header.get()));
        QCOMPARE(header->Frames(), 6000u);
        QCOMPARE(header->Bytes(), 4800000u);
        QCOMPARE(header->EntryCount(), 100u);
        QCOMPARE(header->Table()[3], 16u);
        QCOMPARE(header->Quality(), 57);
        QCOMPARE(header->Offset(), 40u);

        auto partial = Detect("xing3.mp3", Frame(kMpeg1L3_128_Stereo,
                                                 QByteArray(32, '\0') + Xing("Info", 3, 10, 20, false, 0)));
        QVERIFY(dynamic_cast<XingHeader*>(partial.get()));
        QCOMPARE(partial->Frames(), 10u);
        QCOMPARE(partial->Bytes(), 20u);
        QVERIFY(partial->Table().empty());
        QCOMPARE(partial->Quality(), 0);
    }

    void probePositionFollowsTheSideInformation_data()
    {
        QTest::addColumn<uint>("header");
        QTest::addColumn<int>("position");
        // The position is the 4-byte frame header plus the side information: 4 + 17 for MPEG 1
        // mono, 4 + 32 for stereo, 4 + 9 for MPEG 2 mono. The Layer II row is probed at the stereo
        // position as well.
        QTest::newRow("MPEG 1 mono at F+21") << uint(kMpeg1L3_128_Mono) << 21;
        QTest::newRow("MPEG 1 stereo at F+36") << uint(kMpeg1L3_128_Stereo) << 36;
        QTest::newRow("MPEG 2 mono at F+13") << uint(kMpeg2L3_64_Mono) << 13;
        QTest::newRow("Layer II stereo at F+36") << 0xFDA000u << 36;
    }
    void probePositionFollowsTheSideInformation()
    {
        QFETCH(uint, header);
        QFETCH(int, position);
        const QByteArray xing = Xing("Xing", 1, 77, 0, false, 0);
        // Junk before the frame shows that the probe is relative to the frame's offset.
        const QByteArray good = Junk(5) + Frame(header, QByteArray(position - 4, '\0') + xing);
        auto found = Detect("probe.mp3", good, 5);
        QVERIFY(found);
        QCOMPARE(found->Frames(), 77u);
        // One zero more moves the identifier by a single byte, and it must no longer be found: the
        // probe looks at one place and does not search.
        const QByteArray shifted = Frame(header, QByteArray(position - 3, '\0') + xing);
        QVERIFY(!Detect("probe-off.mp3", shifted));
    }

    void vbriIsReadWhenNoXingIsThere()
    {
        const QByteArray frame = Frame(kMpeg1L3_128_Stereo, QByteArray(32, '\0') + Vbri(99, 2, 20));
        auto header = Detect("vbri.mp3", frame);
        auto* vbri = dynamic_cast<VbriHeader*>(header.get());
        QVERIFY(vbri);
        QCOMPARE(vbri->EntryCount(), 100u);
        QCOMPARE(vbri->Table()[99], 1099u);
        QCOMPARE(vbri->Version(), 1u);
        QCOMPARE(vbri->Delay(), 1000.0f);
        QCOMPARE(vbri->Quality(), 75);
        QCOMPARE(vbri->Bytes(), 500000u);
        QCOMPARE(vbri->Frames(), 2000u);
        QCOMPARE(vbri->FramesPerEntry(), 20u);
        QCOMPARE(vbri->LengthSec(), 52u);  // 1152 × 2000 ÷ 44100
    }

    void xingWinsOverVbri()
    {
        // Mono: Xing at F+21, VBRI at F+36 — both fit in one frame.
        QByteArray payload = QByteArray(17, '\0') + Xing("Xing", 1, 5, 0, false, 0);
        payload += QByteArray(32 - payload.size(), '\0') + Vbri(3, 1, 1);
        auto header = Detect("both.mp3", Frame(kMpeg1L3_128_Mono, payload));
        QVERIFY(dynamic_cast<XingHeader*>(header.get()));
        QVERIFY(!Detect("none.mp3", Frames(kMpeg1L3_128_Stereo, 2)));
    }

    void vbriWithAnUnreadableEntrySizeHasNoTable()
    {
        // Bytes 22 and 23 of the block hold the entry size, here set to 7. The header is still
        // returned, but without a table, and a seek in it gives 0.
        auto header = Detect(
            "vbri0.mp3", Frame(kMpeg1L3_128_Stereo,
                               QByteArray(32, '\0') + Vbri(3, 1, 1).replace(22, 2, QByteArray("\0\x07", 2))));
        QVERIFY(header);
        QVERIFY(header->Table().empty());
        float p = 50;
        QCOMPARE(header->ByteOffsetAtPercent(p), 0u);
    }

    void xingSeekInterpolates_data()
    {
        QTest::addColumn<float>("percent");
        QTest::addColumn<uint>("offset");
        // table[i] = 2i + 10, bytes 256000: offset = value × 1000.
        QTest::newRow("0") << 0.0f << 10000u;
        QTest::newRow("50") << 50.0f << 110000u;
        // Between two entries the value is interpolated: entry 50 is 110 and entry 51 is 112, so
        // 50.5 gives 111. The table counts in 256ths of the file, and 256,000 bytes turn 111 into
        // 111,000.
        QTest::newRow("50.5") << 50.5f << 111000u;
        QTest::newRow("99.5 reaches toward 256") << 99.5f << 232000u;  // 208 + 0.5 × (256 − 208)
        // Valid positions run from 0 up to but not including 100; outside that range the offset is
        // 0.
        QTest::newRow("outside") << 100.0f << 0u;
        QTest::newRow("negative") << -1.0f << 0u;
    }
    void xingSeekInterpolates()
    {
        QFETCH(float, percent);
        QFETCH(uint, offset);
        // Flags 6 store only what a seek needs, the byte count and the table.
        auto header = Detect("seek.mp3", Frame(kMpeg1L3_128_Stereo,
                                               QByteArray(32, '\0') + Xing("Xing", 6, 0, 256000, true, 0)));
        QCOMPARE(header->ByteOffsetAtPercent(percent), offset);
    }

    void vbriSeekWalksTheTable()
    {
        // 100 entries of 1000..1099 bytes, 20 frames each, 52 s.
        auto header =
            Detect("vbriseek.mp3", Frame(kMpeg1L3_128_Stereo, QByteArray(32, '\0') + Vbri(99, 2, 20)));
        float zero = 0;
        float half = 50;
        const uint32_t start = header->ByteOffsetAtPercent(zero);
        const uint32_t middle = header->ByteOffsetAtPercent(half);
        QVERIFY(start <= 1000);
        // An entry spans 20 × 1152 ÷ 44100, about 0.52 s, so half of 52 s lies near entry 50. The
        // first 50 entries add up to 51,225 bytes, and the bounds leave room for stopping an entry
        // earlier or later.
        QVERIFY(middle > 49000 && middle < 53000);
    }
};

WENDRAKE_TEST(VbrHeaderTest)
#include "vbr_header_test.moc"
