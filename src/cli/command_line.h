#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// How each command reads its arguments: one QCommandLineParser per command, with --help.

/// A command's parser, described for its --help text.
class CommandLine {
public:
    CommandLine(QString command, const QString& description);

    QCommandLineParser& Parser() { return m_parser; }
    const QCommandLineParser& Parser() const { return m_parser; }

    /// Parses args (those after the command's name). Returns an exit status when the command
    /// is done before it starts: 0 after printing its help on standard output, 2 after a usage
    /// error (its reason and the usage on standard error); nullopt when it should run.
    std::optional<int> Parse(const QStringList& args);

    /// Lets go of what Parse was given (a batch's 10,000 paths are not held for the whole batch):
    /// the parser tells nothing of it from then on, so what is wanted of it is read before.
    void Forget();

    /// A usage error found after parsing: prints problem and the usage on standard error.
    int UsageError(const QString& problem) const;

    /// "Usage: wendrake-cli COMMAND [options] …" with the options and arguments explained.
    QString HelpText() const;

private:
    QString m_command;
    QCommandLineParser m_parser;
};

/// The tool's overview: its commands, one line each.
QString OverviewText();
/// "wendrake-cli VERSION".
QString VersionText();
