/*
 * Wraps one Qt parser per command, so that a command adds its own options and arguments, parses
 * once, and stops at once if it gets an exit status back. Help and usage errors share one text,
 * built from whatever the parser holds at that moment, so options must be added before parsing.
 * The two free functions return fixed text for the tool as a whole.
 */
#include "command_line.h"

#include "cli_common.h"

#include <QCoreApplication>

#include <cstdio>

CommandLine::CommandLine(QString command, const QString& description) : m_command(std::move(command))
{
    m_parser.setApplicationDescription(description);
    // Registered like any other option, so Parse must look for it itself; -h also counts as "help"
    // there.
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                          QStringLiteral("Show this help and exit.")));
}

std::optional<int> CommandLine::Parse(const QStringList& args)
{
    QStringList all = args;
    all.prepend(m_command);  // the parser skips the first entry as the program's name
    // Errors come before help: an unknown option beside --help ends in the usage error.
    if (!m_parser.parse(all))
        return UsageError(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(HelpText()), stdout);
        return kExitOk;
    }
    return std::nullopt;
}

void CommandLine::Forget()
{
    // Parsing again replaces the stored arguments and option values; the option definitions stay.
    m_parser.parse(QStringList{m_command});
}

int CommandLine::UsageError(const QString& problem) const
{
    PrintError(problem);
    std::fputs(qPrintable(HelpText()), stderr);
    return kExitUsage;
}

QString CommandLine::HelpText() const
{
    // Qt names the executable by its path; a command is shown as it is typed.
    QString text = m_parser.helpText();
    // "Usage: /usr/bin/wendrake-cli [options] PATH..." becomes "Usage: wendrake-cli convert
    // [options] PATH..."; without the marker the index is -1 and the text stays as Qt made it.
    const qsizetype options = text.indexOf(QLatin1String(" [options]"));
    if (text.startsWith(QLatin1String("Usage: ")) && options > 0)
        text.replace(0, options, QStringLiteral("Usage: wendrake-cli ") + m_command);
    return text;
}

QString OverviewText()
{
    // Written by hand, not gathered from the parsers: a new command needs its line here.
    return QStringLiteral(
        "Usage: wendrake-cli COMMAND [options] ARGUMENTS...\n"
        "Converts audio files to MP3, FLAC, Opus, Ogg Vorbis and WAV with the settings the Wendrake\n"
        "window saved, and tells what it knows of audio files.\n"
        "\n"
        "Commands:\n"
        "  encode IN.wav OUT.mp3   Encode one WAV (or FLAC, AIFF, Ogg, Opus) file to MP3.\n"
        "  decode IN.mp3 OUT.wav   Decode one MP3 file to WAV.\n"
        "  length FILE...          The playing time of each file.\n"
        "  info FILE...            What the program knows of each file: stream, headers, tags.\n"
        "  tag FILE                Show or change an MP3 file's ID3v1 tag.\n"
        "  convert PATH...         Convert files and folders, several at once.\n"
        "  help COMMAND            The options of one command.\n"
        "\n"
        "Options:\n"
        "  -h, --help              Show this help and exit.\n"
        "  --version               Show the version and exit.\n"
        "\n"
        "OUT may be - (standard output); -- ends the options. Exit status: 0 when every file\n"
        "succeeded, 1 when one failed (with the reason on standard error), 2 for a usage error.\n"
        "See wendrake-cli(1).\n");
}

QString VersionText()
{
    // Joined at compile time, so WENDRAKE_VERSION must be a string literal.
    return QStringLiteral("wendrake-cli " WENDRAKE_VERSION "\n");
}
