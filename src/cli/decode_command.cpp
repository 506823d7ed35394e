// wendrake-cli decode: one decoding run.
#include "cli_common.h"

#include "engine/transcoder.h"

int RunDecode(const QStringList& args)
{
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--"))
        || args[1].startsWith(QLatin1String("--")))
        return UsageError(QStringLiteral("decode takes one MP3 file and one WAV file"));
    TerminalServices services;
    return RunConversion(services, QStringLiteral("Decoding"), args[0], [&](CTranscoder& transcoder) {
        return transcoder.DecodeMp3ToWav(args[0], args[1]);
    });
}
