// Times the settings file parser on stores of growing size whose values are long hex lists
// continued over many lines (the shape that once took quadratic time).
#include "platform/registry_file.h"

#include <QElapsedTimer>

#include <cstdio>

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

}  // namespace

int main()
{
    std::printf("%10s %12s\n", "bytes", "parse ms");
    for (qsizetype size : {64 * 1024, 256 * 1024, 1024 * 1024, 4 * 1024 * 1024}) {
        const QByteArray text = Store(size);
        QElapsedTimer timer;
        timer.start();
        const bool parsed = platform::ParseRegistryExport(text).has_value();
        std::printf("%10lld %12.1f%s\n", static_cast<long long>(text.size()),
                    double(timer.nsecsElapsed()) / 1e6, parsed ? "" : "  (not parsed!)");
    }
    return 0;
}
