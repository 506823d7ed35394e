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

#include <cstdio>
#include <optional>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace test {
namespace {

struct RegisteredTest {
    QByteArray className;
    Threads threads;
    TestMaker make;
};

std::vector<RegisteredTest>& Registered()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

// QTest's own options that take a value, so that the value is not read as a test's name.
bool TakesValue(const QByteArray& option)
{
    static const QList<QByteArray> withValue = {"-o", "-maxwarnings", "-eventdelay", "-keydelay",
                                                "-mousedelay", "-platform",
                                                "-repeat"};
    return withValue.contains(option);
}

/// One class to run and the arguments QTest gets for it.
struct Selected {
    const RegisteredTest* test;
    QList<QByteArray> arguments;
};

/// Which classes run, from "Class", "Class::function", a bare function name (run in every class
/// that has it) and "--threaded"; every other argument goes to QTest as it is. Empty with a
/// message on standard error when a name matches nothing.
std::optional<std::vector<Selected>> SelectTests(int argc, char** argv)
{
    QList<QByteArray> options;
    QList<QByteArray> names;
    bool threadedOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--threaded") {
            threadedOnly = true;
        } else if (arg.startsWith('-')) {
            options << arg;
            if (TakesValue(arg) && i + 1 < argc)
                options << QByteArray(argv[++i]);
        } else {
            names << arg;
        }
    }

    std::vector<Selected> selected;
    for (const RegisteredTest& test : Registered()) {
        if (threadedOnly && test.threads != Threads::Used)
            continue;
        if (names.isEmpty()) {
            selected.push_back({&test, options});
            continue;
        }
        QList<QByteArray> functions;
        bool wholeClass = false;
        for (const QByteArray& name : names) {
            const qsizetype colons = name.indexOf("::");
            if (colons >= 0) {
                if (name.left(colons) == test.className)
                    functions << name.mid(colons + 2);
            } else if (name == test.className) {
                wholeClass = true;
            } else {
                functions << name;
            }
        }
        // A bare function name runs only in the classes that define it.
        std::unique_ptr<QObject> probe = test.make();
        QList<QByteArray> present;
        for (const QByteArray& function : functions) {
            const QByteArray slot = (function.contains('(') ? function : function + "()");
            if (probe->metaObject()->indexOfMethod(slot.constData()) >= 0)
                present << function;
        }
        if (wholeClass)
            selected.push_back({&test, options});
        else if (!present.isEmpty())
            selected.push_back({&test, options + present});
    }
    if (!names.isEmpty() && selected.empty()) {
        fprintf(stderr, "No test class or function here is called %s\n",
                names.join(", ").constData());
        return std::nullopt;
    }
    return selected;
}

QString g_home;

}  // namespace

bool RegisterTest(const char* className, Threads threads, TestMaker maker)
{
    Registered().push_back({className, threads, std::move(maker)});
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
    // A runtime folder of the test's own (private, as a login makes it): the single-instance
    // socket of a test never meets the user's running window.
    QDir().mkpath(home.path() + "/runtime");
    QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());

#ifdef WENDRAKE_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    const auto selected = test::SelectTests(argc, argv);
    if (!selected)
        return 2;
    int failures = 0;
    for (const test::Selected& run : *selected) {
        std::unique_ptr<QObject> testObject = run.test->make();
        QStringList arguments = {QString::fromLocal8Bit(argv[0])};
        for (const QByteArray& argument : run.arguments)
            arguments << QString::fromLocal8Bit(argument);
        failures += QTest::qExec(testObject.get(), arguments);
    }
    return failures == 0 ? 0 : 1;
}
