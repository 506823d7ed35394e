#include "test_main.h"

#include <QCoreApplication>
#ifdef WENDRAKE_TEST_GUI
#include <QApplication>
#endif
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace test {
namespace {

std::vector<TestMaker>& Makers()
{
    static std::vector<TestMaker> makers;
    return makers;
}

QString g_home;

}  // namespace

bool RegisterTest(TestMaker maker)
{
    Makers().push_back(std::move(maker));
    return true;
}

QString TestHome()
{
    return g_home;
}

ScopedUnusableFolder::ScopedUnusableFolder(const char* variable)
    : m_variable(variable), m_saved(qgetenv(variable))
{
    const QString blocker = g_home + QStringLiteral("/blocker-") + QString::fromLatin1(variable);
    QFile file(blocker);
    file.open(QIODevice::WriteOnly);
    qputenv(variable, blocker.toUtf8());
}

ScopedUnusableFolder::~ScopedUnusableFolder()
{
    qputenv(m_variable, m_saved);
}

ScopedTmpfs::ScopedTmpfs(const QString& path) : m_path(path)
{
    QDir().mkpath(path);
    m_mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=64m") == 0;
}

ScopedTmpfs::~ScopedTmpfs()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool BlockTrashAt(const QString& root)
{
    QFile blocker(QStringLiteral("%1/.Trash-%2").arg(root).arg(::getuid()));
    return blocker.open(QIODevice::WriteOnly) && !QFileInfo::exists(root + QStringLiteral("/.Trash"));
}

}  // namespace test

// Every test executable runs inside a throwaway home, so the settings store, the log and the
// music folder are never the user's. Child processes started by a test inherit it.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 3;
    test::g_home = home.path();
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("TMPDIR", (home.path() + "/tmp").toUtf8());
    // Never the user's desktop session: notifications of a test go nowhere unless it starts a bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.path() + "/no-bus").toUtf8());
    QDir().mkpath(home.path() + "/tmp");

#ifdef WENDRAKE_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    int failures = 0;
    for (const auto& make : test::Makers()) {
        std::unique_ptr<QObject> testObject = make();
        failures += QTest::qExec(testObject.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
