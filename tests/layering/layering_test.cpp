// The layers of src/, checked on every #include "folder/..." line. The core (src/core) never
// reaches the user interface (src/ui) or the command-line tool; within the core each folder
// includes only the folders below it; the options sheet and the tag editor share only the skin.
#include "support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <map>

namespace {

const QStringList kCore = {"core/base", "core/mpeg", "core/io", "core/audio", "core/settings",
                           "core/tags", "core/convert", "core/batch"};

// The core folders below the given one, in the order above.
QStringList Below(const QString& folder)
{
    return kCore.mid(0, kCore.indexOf(folder));
}

// What each folder of src/ may include besides itself: the one table of the layering.
const std::map<QString, QStringList> kMayInclude = [] {
    std::map<QString, QStringList> table;
    for (const QString& folder : kCore)
        table[folder] = Below(folder);
    table["ui/skin"] = kCore;
    table["ui/options"] = kCore + QStringList{"ui/skin"};
    table["ui/tageditor"] = kCore + QStringList{"ui/skin"};
    table["ui/main"] = kCore + QStringList{"ui/skin", "ui/options", "ui/tageditor"};
    table["cli"] = kCore;
    return table;
}();

// The folder a file or an included path belongs to: "core/io", "ui/main", "cli".
QString FolderOf(const QString& relativePath)
{
    const QString top = relativePath.section(u'/', 0, 0);
    return top == u"cli" ? top : relativePath.section(u'/', 0, 1);
}

}  // namespace

class LayeringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyIncludeKeepsToTheLayers()
    {
        const QString root = QStringLiteral(WENDRAKE_SOURCE_DIR) + "/src";
        const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"((?:core|ui|cli)/[^\"]+)\""));
        QStringList broken;
        int checked = 0;
        QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = path.mid(root.size() + 1);
            const QString from = FolderOf(relative);
            QVERIFY2(kMayInclude.contains(from), qPrintable("no layering rule for " + relative));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            int line = 0;
            while (!file.atEnd()) {
                ++line;
                const auto match = include.match(QString::fromUtf8(file.readLine()));
                if (!match.hasMatch())
                    continue;
                ++checked;
                const QString to = FolderOf(match.captured(1));
                if (to != from && !kMayInclude.at(from).contains(to))
                    broken << QStringLiteral("%1:%2 includes %3, but %4 may include only: %5")
                                  .arg(relative)
                                  .arg(line)
                                  .arg(match.captured(1), from,
                                       kMayInclude.at(from).isEmpty() ? QStringLiteral("nothing above it")
                                                                      : kMayInclude.at(from).join(", "));
            }
        }
        QVERIFY(checked > 50);  // the sources were found and read
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
    }

    // Folders that never raise a box themselves. The analysis reads files of any origin, often
    // many at once: it reports what it could not read to its caller, which decides what the user
    // sees. A batch's workers ask the user through the batch's reports, and the window or the
    // command line answers.
    void showsNoMessages_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("the analysis") << QStringLiteral("src/core/mpeg");
        QTest::newRow("the batch") << QStringLiteral("src/core/batch");
        QTest::newRow("the conversions") << QStringLiteral("src/core/convert");
    }
    void showsNoMessages()
    {
        QFETCH(QString, folder);
        const QString root = QStringLiteral(WENDRAKE_SOURCE_DIR) + "/" + folder;
        int read = 0;
        QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++read;
            const QByteArray text = file.readAll();
            QVERIFY2(!text.contains("/messagebox.h") && !text.contains("ShowMessage"), qPrintable(file.fileName()));
        }
        QVERIFY(read > 4);
    }
};

WENDRAKE_TEST(LayeringTest)
#include "layering_test.moc"
