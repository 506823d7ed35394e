// wendrake-cli decode: one decoding run.
#include "cli_common.h"

#include "engine/transcoder.h"
#include "platform/file.h"

#include <QFileInfo>

int RunDecode(const QStringList& args)
{
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--")) || args[1].startsWith(QLatin1String("--")))
        return UsageError(QStringLiteral("decode takes one MP3 file and one WAV file"));
    TerminalServices services;
    ProgressLine progress(QStringLiteral("Decoding %1").arg(QFileInfo(args[0]).fileName()));
    CTranscoder transcoder([&progress](int percent) { progress.Update(percent); });
    try {
        const bool ok = transcoder.DecodeMp3ToWav(args[0], args[1]);
        progress.Finish();
        if (ok)
            return kExitOk;
        if (!services.AnyLogLine())
            PrintError(QStringLiteral("cannot decode %1").arg(args[0]));
    } catch (const platform::CFileException& e) {
        progress.Finish();
        PrintError(e.GetErrorMessage());
    }
    return kExitFailed;
}
