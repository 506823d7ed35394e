#include "platform/file.h"
#include "support/test_main.h"

#include <QTest>

using namespace platform;

class FileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingFileThrowsWithTheSystemsText()
    {
        const QString path = test::TestHome() + "/does-not-exist.wav";
        try {
            CFile file(path, CFile::modeRead);
            QFAIL("no exception");
        } catch (const CFileException& e) {
            QCOMPARE(e.FileName(), path);
            QVERIFY(!e.SystemText().isEmpty());
            QVERIFY(e.GetErrorMessage().endsWith(path));
        }
    }

    void writesReadsAndSeeks()
    {
        const QString path = test::TestHome() + "/f.bin";
        {
            CFile out(path, CFile::modeCreate);
            out.Write("0123456789", 10);
            QCOMPARE(out.GetLength(), 10u);
        }
        CFile in(path, CFile::modeRead);
        in.Seek(6);
        char buffer[8] = {};
        QCOMPARE(in.Read(buffer, 8), 4u);
        QCOMPARE(QByteArray(buffer, 4), QByteArray("6789"));
        QVERIFY_THROWS_EXCEPTION(CFileException, in.Write("x", 1));
    }
};

WENDRAKE_TEST(FileTest)
#include "file_test.moc"
