// The layers of src/, checked on every #include "folder/..." line: the core (platform, mpeg,
// engine, the ID3v1 code) never reaches the user interface or the command-line tool, mpeg never
// reaches engine, and platform reaches nothing above it.
#include "support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <map>

namespace {

// What each part of src/ may include besides itself: the one table of the layering. A part is a
// folder, or a folder/file-stem pair where one file of a folder lies in a lower layer.
const std::map<QString, QStringList> kMayInclude = {
    {"platform", {}},
    {"mpeg", {"platform"}},
    {"engine",
     {"platform", "mpeg", "tageditor/id3v1",
      "tageditor/taglib_text"}},        // carried tags end in an ID3v1 tag too
    {"tageditor/id3v1", {"platform"}},  // the tag's reading and writing is core; the dialog is not
    {"tageditor/id3v2_sync", {"platform", "tageditor/id3v1", "tageditor/taglib_text"}},
    {"tageditor/taglib_text", {}},
    {"tageditor/tag_writer", {"platform", "mpeg", "tageditor/id3v1", "tageditor/id3v2_sync"}},
    {"tageditor", {"platform", "engine", "skin"}},
    {"skin", {"platform"}},
    {"options", {"platform", "engine", "skin"}},
    {"cli", {"platform", "engine", "mpeg", "tageditor/id3v1", "tageditor/id3v2_sync", "tageditor/tag_writer"}},
    {"window", {"platform", "engine", "mpeg", "skin", "options", "tageditor"}},
};

// The part a file belongs to: its folder/stem when the table names that, else its folder.
QString PartOf(const QString& relativePath)
{
    const QString folder = relativePath.section(u'/', 0, 0);
    const QString stem = folder + u'/' + relativePath.section(u'/', 1).section(u'.', 0, 0);
    return kMayInclude.contains(stem) ? stem : folder;
}

bool Allowed(const QString& from, const QString& includedPath)
{
    const QString to = PartOf(includedPath);
    if (to == from || to.section(u'/', 0, 0) == from)
        return true;  // within its own part, or a folder using its own lower file
    const QStringList& allowed = kMayInclude.at(from);
    return allowed.contains(to) || allowed.contains(to.section(u'/', 0, 0));
}

}  // namespace

class LayeringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyIncludeKeepsToTheLayers()
    {
        const QString root = QStringLiteral(WENDRAKE_SOURCE_DIR) + "/src";
        const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([a-z_]+/[^\"]+)\""));
        QStringList broken;
        int checked = 0;
        QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = path.mid(root.size() + 1);
            const QString from = PartOf(relative);
            QVERIFY2(kMayInclude.contains(from), qPrintable("no layering rule for " + relative));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            int line = 0;
            while (!file.atEnd()) {
                ++line;
                const auto match = include.match(QString::fromUtf8(file.readLine()));
                if (!match.hasMatch() || !kMayInclude.contains(match.captured(1).section(u'/', 0, 0)))
                    continue;
                ++checked;
                if (!Allowed(from, match.captured(1)))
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

    // The analysis reads files of any origin, often many at once: it reports what it could not
    // read to its caller, which decides what the user sees, and never raises a box itself.
    void analysisShowsNoMessages()
    {
        const QString root = QStringLiteral(WENDRAKE_SOURCE_DIR) + "/src/mpeg";
        int read = 0;
        QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++read;
            const QByteArray text = file.readAll();
            QVERIFY2(!text.contains("platform/messagebox.h") && !text.contains("ShowMessage"),
                     qPrintable(file.fileName()));
        }
        QVERIFY(read > 10);
    }
};

WENDRAKE_TEST(LayeringTest)
#include "layering_test.moc"
