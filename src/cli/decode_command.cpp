// wendrake-cli decode: one decoding run.
#include "cli_common.h"

#include "engine/transcoder.h"

#include <cstdio>

int RunDecode(const QStringList& arguments)
{
    QStringList args = arguments;
    args << TakeOperandsAfterDoubleDash(args);
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--"))
        || args[1].startsWith(QLatin1String("--")))
        return UsageError(QStringLiteral("decode takes one MP3 file and one WAV file"));
    TerminalServices services;
    const QString target = OutputPath(args[1]);
    return RunConversion(services, QStringLiteral("Decoding"), args[0], [&](CTranscoder& transcoder) {
        if (target != args[1])
            transcoder.SetDiagnostics(stderr);  // standard output carries the WAV
        return transcoder.DecodeMp3ToWav(args[0], target);
    });
}
