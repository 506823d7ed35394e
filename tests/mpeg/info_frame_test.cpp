// The LAME tag keeps CRC-16s of its audio and of itself (CRC-16/ARC: the polynomial 0xA001,
// reflected, from 0): a player that checks them must find ours right, however the bytes are cut.
#include "core/mpeg/info_frame.h"
#include "support/test_main.h"

#include <QTest>

#include <random>
#include <vector>

namespace {

// The CRC bit by bit, as the polynomial defines it.
uint16_t BitByBit(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0;
    for (const uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? uint16_t(crc >> 1 ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

}  // namespace

class InfoFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crcIsTheStandardOne()
    {
        const std::vector<uint8_t> check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
        QCOMPARE(info_frame::Crc16(check), uint16_t(0xBB3D));  // CRC-16/ARC's check value
        QCOMPARE(info_frame::Crc16({}), uint16_t(0));
    }

    void crcAgreesWithThePolynomialInPieces_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("cut");
        QTest::newRow("one byte") << 1 << 0;
        QTest::newRow("a frame, cut in the middle") << 417 << 200;
        QTest::newRow("every byte value, cut near the end") << 70000 << 69999;
    }
    void crcAgreesWithThePolynomialInPieces()
    {
        QFETCH(int, size);
        QFETCH(int, cut);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        std::mt19937 random(5);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        const uint16_t expected = BitByBit(bytes);
        const std::span<const uint8_t> all(bytes);
        QCOMPARE(info_frame::Crc16(all), expected);
        QCOMPARE(info_frame::Crc16(all.subspan(size_t(cut)), info_frame::Crc16(all.first(size_t(cut)))), expected);
    }
};

WENDRAKE_TEST(InfoFrameTest)
#include "info_frame_test.moc"
