// wendrake-cli length: the estimated playing time of each file, one line per file.
#include "cli_common.h"

#include "mpeg/audio_file_scan.h"
#include "mpeg/mpa_exception.h"

#include <cstdio>

int RunLength(const QStringList& arguments)
{
    QStringList args = arguments;
    args << TakeOperandsAfterDoubleDash(args);
    if (args.isEmpty())
        return UsageError(QStringLiteral("length takes one or more files"));
    TerminalServices services;
    bool anyFailed = false;
    for (const QString& path : args) {
        try {
            const uint32_t seconds = GetEstimatedLength(path);
            std::printf("%u\t%s\n", seconds, qPrintable(path));
        } catch (const CMPAException& e) {
            anyFailed = true;
            std::fflush(stdout);
            PrintError(e.GetErrorText().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
    }
    return anyFailed ? kExitFailed : kExitOk;
}
