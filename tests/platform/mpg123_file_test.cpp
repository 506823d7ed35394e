// libmpg123 reads an MP3 through our buffered file: every read and seek must see the bytes and
// positions the file itself would give, up to the stream's end and not past it, whatever the
// mix of small reads, long ones and seeks.
#include "core/audio/mpg123_file.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <cstdio>
#include <random>
#include <vector>

using namespace test;

class Mpg123FileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAndSeeksAsTheFileDoes_data()
    {
        QTest::addColumn<int>("end");  // -1: the file's
        QTest::newRow("the whole file") << -1;
        QTest::newRow("a stream that ends before the file") << 150001;
        QTest::newRow("an end past the file's") << 400000;
    }
    void readsAndSeeksAsTheFileDoes()
    {
        QFETCH(int, end);
        QByteArray bytes(200003, '\0');
        std::mt19937 random(11);
        for (char& b : bytes)
            b = char(random());
        const QString path = TestHome() + "/mpg123file.bin";
        QVERIFY(WriteBytes(path, bytes));
        const int64_t stream = end < 0 ? bytes.size() : std::min<int64_t>(end, bytes.size());

        platform::Mpg123File file;
        QVERIFY(file.Open(path, end));
        int64_t pos = 0;
        std::uniform_int_distribution<int> step(0, 99);
        const std::vector<size_t> sizes = {0, 1, 4, 414, 418, 4096, 65535, 65536, 70000};
        std::vector<char> got(70000);
        for (int i = 0; i < 3000; ++i) {
            const int kind = step(random);
            if (kind < 10) {
                // Seeks from every origin, some of them out of the stream (refused).
                const int whence = kind % 3 == 0 ? SEEK_SET : kind % 3 == 1 ? SEEK_CUR : SEEK_END;
                const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos : stream;
                const off_t offset = off_t(std::uniform_int_distribution<int64_t>(-from - 10, stream - from + 10)(random));
                const off_t to = platform::Mpg123File::Seek(&file, offset, whence);
                if (from + offset < 0 || from + offset > stream) {
                    QCOMPARE(to, off_t(-1));
                } else {
                    QCOMPARE(int64_t(to), from + offset);
                    pos = to;
                }
                continue;
            }
            const size_t wanted = sizes[size_t(kind) % sizes.size()];
            const ssize_t n = platform::Mpg123File::Read(&file, got.data(), wanted);
            const int64_t expected = std::min<int64_t>(int64_t(wanted), stream - pos);
            QCOMPARE(int64_t(n), expected);
            QVERIFY(std::equal(got.begin(), got.begin() + n, bytes.constData() + pos));
            pos += n;
        }
    }

    void aMissingFileDoesNotOpen()
    {
        platform::Mpg123File file;
        QVERIFY(!file.Open(TestHome() + "/no such file.mp3"));
    }
};

WENDRAKE_TEST(Mpg123FileTest)
#include "mpg123_file_test.moc"
