// wendrake-cli encode: one encoding run with the stored encoder settings, flags overriding them.
#include "cli_common.h"
#include "command_line.h"
#include "encoder_options.h"

#include "core/settings/settings.h"
#include "core/convert/transcoder.h"

#include <QThread>

// The flags are registered first, then parsed, then laid over the stored settings, and the result
// goes to the transcoder through RunConversion, whose return value becomes the exit code. A bad
// flag value or a wrong number of files ends in a usage error before any encoding starts.
int RunEncode(QStringList args)
{
    CommandLine command(
        QStringLiteral("encode"),
        QStringLiteral(
            "Encodes one WAV (or FLAC, AIFF, Ogg Vorbis, Opus) file to MP3 with the stored encoder settings; "
            "the flags override them."));
    QCommandLineParser& parser = command.Parser();
    const EncoderOptions encoderOptions(parser);
    parser.addPositionalArgument(QStringLiteral("IN.wav"),
                                 QStringLiteral("The file to encode: WAV, FLAC, AIFF, Ogg Vorbis or Opus."));
    parser.addPositionalArgument(QStringLiteral("OUT.mp3"),
                                 QStringLiteral("The MP3 file to write, or - for standard output."));
    parser.addOption(NoTagsOption());
    parser.addOption(QuietOption());
    if (const auto done = command.Parse(args))
        return *done;

    // The run hands back why it failed; the log file keeps the details.
    const TerminalServices services(false);
    CreateSettingsKey();
    // Stored settings that do not load are no error here: the run goes on with a default
    // EncoderSettings. The flags change this local copy, and nothing in this function saves it.
    EncoderSettings config = LoadEncoderSettings().ValueOr(EncoderSettings());
    if (const Result<void> applied = encoderOptions.ApplyTo(config); !applied)
        return command.UsageError(applied.Reason());
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return command.UsageError(QStringLiteral("encode takes one source file (WAV, FLAC, AIFF, Ogg Vorbis or Opus) and one MP3 file"));

    const bool copyTags = CopyTagsWanted(parser);
    const bool replayGain = encoderOptions.ReplayGainWanted();
    const Id3v2Version id3v2 = encoderOptions.Id3v2VersionWanted();
    return RunConversion(QStringLiteral("Encoding"), files[0], [&](Transcoder& transcoder) {
        transcoder.SetCopyTags(copyTags);
        transcoder.SetReplayGain(replayGain);
        transcoder.SetId3v2Version(id3v2);
        // One file has the machine to itself: a long one is encoded on every core.
        transcoder.SetEncodeParts(QThread::idealThreadCount());
        // On a machine with one core idealThreadCount() is 1, which is also what Qt gives when it
        // cannot tell: one part, no reading ahead and no measuring alongside. With 8 cores it is 8
        // parts and both switched on.
        transcoder.SetReadAhead(QThread::idealThreadCount() > 1);
        transcoder.SetMeasureAlongside(QThread::idealThreadCount() > 1);
        return transcoder.EncodeToMp3(files[0], OutputPath(files[1]), config);
    }, parser.isSet(QuietOption()));
}
