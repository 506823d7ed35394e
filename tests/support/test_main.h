#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace test {

using TestMaker = std::function<std::unique_ptr<QObject>()>;

/// Whether a test class runs worker threads, child processes or signals: the stress run repeats
/// only those.
enum class Threads { None, Used };

/// Adds a test class to the executable's run; used through WENDRAKE_TEST and
/// WENDRAKE_THREADED_TEST.
bool RegisterTest(const char* className, Threads threads, TestMaker maker);

/// The temporary home every test executable runs in (see test_main.cpp).
QString TestHome();

/// Points an XDG folder variable at a plain file for the object's life, so that nothing can be
/// created below it (even for root), and restores the variable afterwards.
class ScopedUnusableFolder {
public:
    explicit ScopedUnusableFolder(const char* variable);
    ~ScopedUnusableFolder();

private:
    const char* m_variable;
    QByteArray m_saved;
};

/// A tmpfs mounted at path (made first) for the object's life: another file system, as a USB
/// stick or a second disk is, without the user's Trash. Mounting takes root; Mounted() says
/// whether it worked, so that a test can skip without it.
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(const QString& path);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool Mounted() const { return m_mounted; }
    const QString& Path() const { return m_path; }

private:
    QString m_path;
    bool m_mounted = false;
};

/// Makes a Trash impossible at the top of a file system for the current user: ".Trash-UID" is
/// a plain file there and ".Trash" does not exist. True when it is so.
bool BlockTrashAt(const QString& root);

}  // namespace test

/// Registers a QTest class defined in this file; main() runs every registered class, or those
/// named on the command line ("Class", "Class::function", or a function name), or with
/// "--threaded" only the classes registered with WENDRAKE_THREADED_TEST.
#define WENDRAKE_TEST(Class)                                          \
    static const bool Class##_registered = test::RegisterTest(        \
        #Class, test::Threads::None, [] { return std::unique_ptr<QObject>(new Class); });

/// Registers a QTest class whose tests run threads, processes or signals (see WENDRAKE_TEST).
#define WENDRAKE_THREADED_TEST(Class)                                 \
    static const bool Class##_registered = test::RegisterTest(        \
        #Class, test::Threads::Used, [] { return std::unique_ptr<QObject>(new Class); });
