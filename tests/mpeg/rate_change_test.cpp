// The search for a sampling rate change inside one stream: the same answer, at the same place,
// whether the stream is searched whole or handed over piece by piece as a decoder reads it.
#include "fixtures.h"
#include "core/mpeg/stream_start.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QTest>

using namespace fixture;

namespace {

constexpr uint32_t kMpeg1L3_128_Stereo48 = 0xFB9400;  // 384 bytes
constexpr uint32_t kMpeg1L3_128_Stereo32 = 0xFB9800;  // 576 bytes
// What a search found, as a test failure would show it.
QString Described(const std::optional<stream_start::RateChange>& change)
{
    return change ? QStringLiteral("%1 Hz to %2 Hz at %3").arg(change->from).arg(change->to).arg(change->offset)
                  : QStringLiteral("no change");
}

QString WholeSearch(QByteArray bytes)
{
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return Described(stream_start::FindRateChange(in, 0));
}

QString PieceByPiece(const QByteArray& bytes, qsizetype piece)
{
    stream_start::RateChangeScanner scanner;
    for (qsizetype at = 0; at < bytes.size() && !scanner.Change(); at += piece)
        scanner.Feed(bytes.constData() + at, std::min(piece, bytes.size() - at));
    scanner.Finish();
    return Described(scanner.Change());
}

}  // namespace

class RateChangeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void piecesFindWhatTheWholeSearchFinds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("piece");
        QTest::addColumn<QString>("expected");
        using stream_start::RateChange;
        // More than the 64 KiB the search looks ahead, so that pieces cut through its decisions.
        const QByteArray head = Frames(kMpeg1L3_128_Stereo, 300);
        // One frame at 48 kHz amid junk is no stream of its own.
        // A free-format frame tells no length, so a stream that starts with one is not walked.
        const QByteArray freeFormat = QByteArray("\xFF\xFB\x00\x00", 4) + QByteArray(413, '\0');
        const QByteArray stray = Frame(kMpeg1L3_128_Stereo48) + Junk(100) + Frames(kMpeg1L3_128_Stereo, 50);
        struct Layout {
            const char* name;
            QByteArray bytes;
            std::optional<RateChange> expected;
        };
        const Layout layouts[] = {
            {"joined after stray bytes", head + stray + Frames(kMpeg2L3_64_Mono, 200),
             RateChange{44100, 22050, head.size() + stray.size()}},
            {"two frames at the very end", head + Frames(kMpeg1L3_128_Stereo48, 2),
             RateChange{44100, 48000, head.size()}},
            {"joined before an ID3v1 tag", head + Frames(kMpeg1L3_128_Stereo32, 1) + Id3v1(),
             RateChange{44100, 32000, head.size()}},
            {"stray bytes only", head + stray, std::nullopt},
            {"three frames, then junk", head + Frames(kMpeg1L3_128_Stereo48, 3) + Junk(4000), std::nullopt},
            {"free format first", freeFormat + head + Frames(kMpeg2L3_64_Mono, 20),
             std::nullopt},
        };
        for (const Layout& layout : layouts) {
            for (qsizetype piece : {1, 3, 7, 418, 4093, 46088, 65537, 1 << 20})
                QTest::addRow("%s, pieces of %lld", layout.name, static_cast<long long>(piece))
                    << layout.bytes << piece << Described(layout.expected);
        }
    }
    void piecesFindWhatTheWholeSearchFinds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, piece);
        QFETCH(QString, expected);
        QCOMPARE(WholeSearch(bytes), expected);
        QCOMPARE(PieceByPiece(bytes, piece), expected);
    }
};

WENDRAKE_TEST(RateChangeTest)
#include "rate_change_test.moc"
