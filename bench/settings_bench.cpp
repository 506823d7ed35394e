// Settings timings:
//   settings_bench          the settings file parser on stores of growing size whose values are
//                           long hex lists continued over many lines (the shape that once took
//                           quadratic time)
//   settings_bench load N   the window's settings load (encoder values and output options), N
//                           times with the file unchanged (kept parsed) and N times after another
//                           process's save (the file touched, so parsed again)
#include "core/settings/settings.h"
#include "core/settings/registry.h"
#include "core/settings/registry_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray Store(qsizetype bytes)
{
    QByteArray text =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quorbel\\Wendrake]\r\n"
        "\"Blob\"=hex:00";
    while (text.size() < bytes)
        text += ",\\\r\n  00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18";
    return text + "\r\n";
}

int ParserBench()
{
    std::printf("%10s %12s\n", "bytes", "parse ms");
    for (qsizetype size : {64 * 1024, 256 * 1024, 1024 * 1024, 4 * 1024 * 1024}) {
        const QByteArray text = Store(size);
        QElapsedTimer timer;
        timer.start();
        const bool parsed = platform::ParseRegistryExport(text).Ok();
        std::printf("%10lld %12.1f%s\n", static_cast<long long>(text.size()), double(timer.nsecsElapsed()) / 1e6,
                    parsed ? "" : "  (not parsed!)");
    }
    return 0;
}

bool LoadOnce()
{
    return LoadEncoderSettings() && LoadOutputOptions();
}

// Microseconds per load, and the parses the loads took.
struct Loads {
    double us = 0;
    uint64_t parses = 0;
};

Loads TimeLoads(int count, bool touchFirst)
{
    const QByteArray file = platform::RegistryFilePath().toLocal8Bit();
    const uint64_t before = platform::RegistryStoreParses();
    qint64 ns = 0;
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        // A save by another running copy, as far as the cache can tell: the times change.
        if (touchFirst)
            utimensat(AT_FDCWD, file.constData(), nullptr, 0);
        timer.start();
        if (!LoadOnce())
            std::printf("  (not loaded!)\n");
        ns += timer.nsecsElapsed();
    }
    return {double(ns) / 1e3 / count, platform::RegistryStoreParses() - before};
}

int LoadBench(int count)
{
    CreateSettingsKey();
    // A store with every value, as the window leaves it.
    if (!SaveOutputOptions(OutputSettings()) || !SaveEncoderSettings(LoadEncoderSettings().ValueOr(EncoderSettings()))
        || !LoadOnce()) {
        std::printf("the settings cannot be stored\n");
        return 1;
    }
    const Loads kept = TimeLoads(count, false);
    const Loads parsed = TimeLoads(count, true);
    std::printf("settings load, file unchanged: %.1f us (%llu parses in %d loads)\n", kept.us,
                static_cast<unsigned long long>(kept.parses), count);
    std::printf("settings load, file changed:   %.1f us (%llu parses in %d loads)\n", parsed.us,
                static_cast<unsigned long long>(parsed.parses), count);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("load"))
        return LoadBench(args.size() > 1 ? std::max(1, args[1].toInt()) : 1000);
    return ParserBench();
}
