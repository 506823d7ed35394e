// Writes COUNT dword values named PREFIX0..PREFIXn into one key, one write at a time.
// Usage: registry_writer PREFIX COUNT
#include "core/settings/registry.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString prefix = QString::fromUtf8(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    platform::RegKey key;
    if (key.Create(QStringLiteral("Software\\Quorbel\\Wendrake"), platform::KEY_ALL_ACCESS) != 0)
        return 1;
    for (int i = 0; i < count; ++i) {
        const uint32_t value = uint32_t(i);
        if (key.SetValue(prefix + QString::number(i), platform::REG_DWORD, &value, 4) != 0)
            return 1;
    }
    return 0;
}
