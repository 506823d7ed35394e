// The bit reservoir laid out anew: frames crafted by hand, with main data of chosen sizes.
#include "core/mpeg/reservoir.h"
#include "support/test_main.h"

#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// 44.1 kHz MPEG-1 Layer III at 128 kbit/s: 417 bytes, 418 padded.
constexpr uint32_t kStereo = 0xFFFB9000;
constexpr uint32_t kMono = 0xFFFB90C0;
constexpr uint32_t kPadded = 0x200;

uint32_t SideBytes(uint32_t header)
{
    return (header & 0xC0) == 0xC0 ? 17 : 32;
}

// A frame whose granules code `bits` between them; its main data holds `fill` bytes.
reservoir::Frame Crafted(uint32_t header, uint32_t bits, uint8_t fill = 0x5A)
{
    reservoir::Frame f;
    f.head = {uint8_t(header >> 24), uint8_t(header >> 16), uint8_t(header >> 8), uint8_t(header)};
    f.head.resize(4 + SideBytes(header), 0);
    const bool mono = SideBytes(header) == 17;
    // Each granule's channel starts with its part2_3_length (12 bits, 59 bits apart), after
    // main_data_begin (9 bits), the private bits (5 or 3) and scfsi (4 a channel).
    const size_t first = 9 + (mono ? 5 : 3) + (mono ? 4 : 8);
    uint32_t left = bits;
    for (size_t slot = 0; slot < (mono ? 2u : 4u); ++slot) {
        const uint32_t part = std::min<uint32_t>(left, 4095);
        left -= part;
        const size_t at = first + 59 * slot;
        for (size_t i = 0; i < 12; ++i)
            if (part >> (11 - i) & 1)
                f.head[4 + (at + i) / 8] |= uint8_t(0x80 >> ((at + i) % 8));
    }
    f.mainData.assign((bits + 7) / 8, fill);
    f.length = (header & kPadded) ? 418 : 417;
    return f;
}

std::vector<reservoir::Frame> Frames(uint32_t header, const std::vector<uint32_t>& bytes)
{
    std::vector<reservoir::Frame> frames;
    uint8_t fill = 1;
    for (const uint32_t b : bytes)
        frames.push_back(Crafted(header, b * 8, fill++));
    return frames;
}

}  // namespace

class ReservoirTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each frame's main data begins as far back as the frames before it leave room, never more
    // than the version allows; packed and taken apart again, every frame has its own bytes.
    void packsAsEarlyAsThePointerReaches_data()
    {
        QTest::addColumn<uint32_t>("header");
        QTest::addColumn<std::vector<uint32_t>>("bytes");
        QTest::addColumn<std::vector<uint32_t>>("begins");
        // Stereo frames have 417 - 36 = 381 bytes for main data, mono ones 417 - 21 = 396.
        QTest::newRow("stereo, lent forward") << kStereo << std::vector<uint32_t>{300, 400, 381, 10}
                                              << std::vector<uint32_t>{0, 81, 62, 62};
        QTest::newRow("mono") << kMono << std::vector<uint32_t>{100, 500, 396}
                              << std::vector<uint32_t>{0, 296, 192};
        QTest::newRow("capped at 511") << kStereo << std::vector<uint32_t>{0, 0, 892}
                                       << std::vector<uint32_t>{0, 381, 511};
        QTest::newRow("padded") << (kStereo | kPadded) << std::vector<uint32_t>{382, 382}
                                << std::vector<uint32_t>{0, 0};
    }
    void packsAsEarlyAsThePointerReaches()
    {
        QFETCH(uint32_t, header);
        QFETCH(std::vector<uint32_t>, bytes);
        QFETCH(std::vector<uint32_t>, begins);
        const std::vector<reservoir::Frame> frames = Frames(header, bytes);
        const auto packed = reservoir::Pack(frames);
        QVERIFY(packed);
        QCOMPARE(packed->size(), frames.size() * frames[0].length);
        const auto again = reservoir::Split(*packed);
        QVERIFY(again);
        QCOMPARE(again->size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            QCOMPARE((*again)[i].MainDataBegin(), begins[i]);
            QVERIFY((*again)[i].mainData == frames[i].mainData);
            QCOMPARE((*again)[i].length, frames[i].length);
        }
    }

    // A frame that needs more than its own bytes and the reservoir before it is refused.
    void refusesMainDataBeyondItsFrame_data()
    {
        QTest::addColumn<std::vector<uint32_t>>("bytes");
        QTest::newRow("no reservoir left") << std::vector<uint32_t>{381, 382};
        QTest::newRow("beyond 511 back") << std::vector<uint32_t>{0, 0, 893};
        QTest::newRow("first frame") << std::vector<uint32_t>{382};
    }
    void refusesMainDataBeyondItsFrame()
    {
        QFETCH(std::vector<uint32_t>, bytes);
        QVERIFY(!reservoir::Pack(Frames(kStereo, bytes)));
        bytes.back() -= 1;
        QVERIFY(reservoir::Pack(Frames(kStereo, bytes)));
    }

    // What a frame could be given at each point: the room the frames before leave, at most 511.
    void tellsTheFreeReservoir()
    {
        const auto free = reservoir::FreeBefore(Frames(kStereo, {300, 0, 0, 381, 800}));
        QCOMPARE(free, (std::vector<uint32_t>{0, 81, 462, 511, 511, 92}));
        // Stops at the frame that does not fit.
        QCOMPARE(reservoir::FreeBefore(Frames(kStereo, {381, 382, 10})), (std::vector<uint32_t>{0}));
    }

    // Frames from two encodings: the second's pointer is rewritten for the bytes it now follows.
    void joinsFramesOfTwoStreams()
    {
        std::vector<reservoir::Frame> a = Frames(kStereo, {381, 381, 100});
        const auto b = reservoir::Split(*reservoir::Pack(Frames(kStereo, {0, 0, 500, 300})));
        QVERIFY(b);
        QCOMPARE((*b)[2].MainDataBegin(), 511u);
        a.insert(a.end(), b->begin() + 3, b->end());  // 300 bytes after a frame of 100: 281 free
        const auto joined = reservoir::Split(*reservoir::Pack(a));
        QVERIFY(joined);
        QCOMPARE(joined->size(), 4u);
        QCOMPARE((*joined)[3].MainDataBegin(), 281u);
        QVERIFY((*joined)[3].mainData == (*b)[3].mainData);
    }

    // Bytes that are not such a stream are not taken apart.
    void refusesWhatIsNoStream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const auto packed = *reservoir::Pack(Frames(kStereo, {100, 100}));
        const QByteArray good(reinterpret_cast<const char*>(packed.data()), qsizetype(packed.size()));
        QTest::newRow("cut short") << good.left(good.size() - 1);
        QByteArray before = good;
        before[4] = char(0x01);  // main_data_begin 2 in the first frame
        QTest::newRow("pointer before the start") << before;
        QByteArray crc = good;
        crc[1] = char(0xFA);
        QTest::newRow("CRC protected") << crc;
        QByteArray layer2 = good;
        layer2[1] = char(0xFD);
        QTest::newRow("Layer II") << layer2;
    }
    void refusesWhatIsNoStream()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!reservoir::Split(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()))));
    }
};

WENDRAKE_TEST(ReservoirTest)
#include "reservoir_test.moc"
