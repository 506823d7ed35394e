#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace test {

using TestMaker = std::function<std::unique_ptr<QObject>()>;

/// Adds a test class to the executable's run; used through WENDRAKE_TEST.
bool RegisterTest(TestMaker maker);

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

}  // namespace test

/// Registers a QTest class defined in this file; main() runs every registered class.
#define WENDRAKE_TEST(Class)               \
    static const bool Class##_registered = \
        test::RegisterTest([] { return std::unique_ptr<QObject>(new Class); });
