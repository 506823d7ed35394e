#pragma once

#include "core/convert/run_notes.h"
#include "core/base/run_result.h"
#include "core/io/source_type.h"

#include <QCommandLineOption>
#include <QString>
#include <QStringList>

#include <functional>

class Transcoder;
class QCommandLineParser;
class QJsonArray;

// Shared pieces of the command-line tool's commands.

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

/// The commands; each takes the arguments after its name.
int RunEncode(QStringList args);
int RunDecode(QStringList args);
int RunLength(QStringList args);
int RunTag(QStringList args);
int RunInfo(QStringList args);
int RunConvert(QStringList args);

/// The path a conversion writes to: "-" means standard output.
QString OutputPath(const QString& operand);

/// The offered bit rates, "32 40 … 320", and the channel modes, "stereo | joint | …".
QString BitRateList();
QString ModeList();

/// "--no-tags": the source's tags stay out of the target.
QCommandLineOption NoTagsOption();
/// Whether a conversion carries tags: the stored CopyTags setting, unless --no-tags was given.
/// Creates the settings key first, as every command that reads settings does.
bool CopyTagsWanted(const QCommandLineParser& parser);

/// Text from outside (names, tags) as bytes for the terminal, its control characters escaped
/// (platform::EscapedControls); everything the command line prints goes through it.
QByteArray Printable(const QString& text);
/// Prints results as an indented JSON document on standard output, no control character raw.
void PrintJson(const QJsonArray& results);
/// "--quiet": the notes of what a conversion changed in the audio are not printed.
QCommandLineOption QuietOption();

/// Prints "wendrake-cli: <text>" on standard error.
void PrintError(const QString& text);
/// Why PATH cannot be read at all, in the tool's own words ("Cannot open x.mp3: No such file or
/// directory", "…: it is a folder", "…: it is not a regular file but a FIFO"); empty when it is
/// there to read. Only asks the file system, so a FIFO is never opened.
QString CannotOpen(const QString& path);
/// What the file is by its content (platform::KindOf); a name that claims another kind is said
/// first: "wendrake-cli: note: x.mp3 is a WAV file".
platform::SourceType KindSaid(const QString& path);
/// Prints "wendrake-cli: note: <source>: <text>" (or "warning: …") on standard error.
void PrintNote(const QString& source, const RunNote& note);

/// Reports each tag the MP3 analysis could not read and passed over, as the terminal shows the
/// analysis' boxes: "MPAFile Error: <report>" on standard error.
void PrintTagErrors(const QStringList& reports);

/// Shows a run's progress as a percentage on standard error while it is a terminal; a no-op
/// otherwise. Finish() ends the line.
class ProgressLine {
public:
    explicit ProgressLine(QString label);
    ~ProgressLine();
    void Update(int percent);
    /// Shows text after the label in place of the line's last text.
    void Show(const QString& text);
    void Finish();

private:
    QString m_label;
    int m_shown = -1;
    QString m_shownText;
    bool m_active;
};

/// Routes log lines (unless echoLog is false: the log file alone keeps them) and message boxes
/// to standard error for the life of the object, and remembers whether any log line was printed
/// (so a failure is not reported twice).
class TerminalServices {
public:
    explicit TerminalServices(bool echoLog = true);
    ~TerminalServices();
    bool AnyLogLine() const;
};

/// Runs one conversion of source with a progress line labelled "<verb> <file name>" and
/// returns the exit status; a failure prints its reason once, and the run's notes are printed
/// unless quiet (its warnings always).
int RunConversion(const QString& verb, const QString& source, const std::function<RunResult(Transcoder&)>& run,
                  bool quiet = false);
