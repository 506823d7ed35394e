// wendrake-cli decode: one decoding run.
#include "cli_common.h"
#include "command_line.h"

#include "core/settings/settings.h"
#include "core/convert/transcoder.h"

#include <QThread>

#include <cstdio>

int RunDecode(QStringList args)
{
    CommandLine command(QStringLiteral("decode"), QStringLiteral("Decodes one MP3 file to a WAV file."));
    QCommandLineParser& parser = command.Parser();
    const QCommandLineOption verbose(
        QStringLiteral("verbose"), QStringLiteral("Print the decoder's diagnostic lines on standard error."));
    parser.addOption(verbose);
    parser.addPositionalArgument(QStringLiteral("IN.mp3"), QStringLiteral("The MP3 file to decode."));
    parser.addPositionalArgument(QStringLiteral("OUT.wav"),
                                 QStringLiteral("The WAV file to write, or - for standard output."));
    parser.addOption(NoTagsOption());
    parser.addOption(QuietOption());
    if (const auto done = command.Parse(args))
        return *done;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return command.UsageError(QStringLiteral("decode takes one MP3 file and one WAV file"));

    // The run hands back why it failed; the log file keeps the details.
    const TerminalServices services(false);
    const bool copyTags = CopyTagsWanted(parser);  // creates the settings key
    // The version of the WAV's id3 chunk.
    const OutputSettings options = LoadOutputOptions().ValueOr(OutputSettings());
    const Id3v2Version id3v2 = Id3v2VersionFrom(options.Id3v2Version()).value_or(Id3v2Version::V23);
    return RunConversion(QStringLiteral("Decoding"), files[0], [&](Transcoder& transcoder) {
        // Standard output is for results (or the WAV itself): diagnostics only when asked for.
        transcoder.SetDiagnostics(parser.isSet(verbose) ? stderr : nullptr);
        transcoder.SetCopyTags(copyTags);
        transcoder.SetId3v2Version(id3v2);
        // One file alone: a long one is decoded half by half on two cores where there are two.
        transcoder.SetSplitDecode(QThread::idealThreadCount() > 1);
        return transcoder.DecodeToWav(files[0], OutputPath(files[1]));
    }, parser.isSet(QuietOption()));
}
