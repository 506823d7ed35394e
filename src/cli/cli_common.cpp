/*
 * Gives the command-line tool's commands their shared terminal output, option texts and conversion
 * run. Text from outside passes through an escaping step before it is printed, so a file name or
 * tag cannot drive the terminal. Progress, errors and echoed log lines share standard error
 * through g_progressOnLine: whoever prints after a progress line first ends it. RunConversion ties
 * the pieces together: it checks the source, runs the caller's function on a Transcoder that feeds
 * a ProgressLine, then prints the notes and any failure. Message boxes and log lines reach the
 * terminal only while a TerminalServices object lives.
 */
#include "cli_common.h"

#include "core/settings/encoder_values.h"
#include "core/io/log.h"
#include "core/settings/settings.h"
#include "core/convert/transcoder.h"
#include "core/mpeg/mpa_exception.h"
#include "core/io/file.h"
#include "core/io/messagebox.h"
#include "core/base/text.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace {

// Process-wide because the log echo installed by TerminalServices captures no object; AnyLogLine()
// reads it back.
std::atomic_bool g_logPrinted{false};
std::atomic_bool g_progressOnLine{false};  // a progress line waits for its line end

// Stands in for the window's message boxes and answers at once, so a command never waits for a
// click.
class TerminalMessageBox : public platform::MessageBoxHandler {
public:
    platform::MessageAnswer Show(const QString& text, const QString& caption,
                                 platform::MessageButtons buttons) override
    {
        std::fprintf(stderr, "%s: %s\n", Printable(caption).constData(),
                     platform::EscapedControlsKeepingLines(text).toLocal8Bit().constData());
        // Both kinds of question get No, so nothing is agreed to on the user's behalf; any other
        // box gets Ok.
        const bool question =
            buttons == platform::MessageButtons::YesNo || buttons == platform::MessageButtons::YesNoAll;
        return question ? platform::MessageAnswer::No : platform::MessageAnswer::Ok;
    }
};

}  // namespace

// Only the exact operand "-" is replaced; a file of that name can still be reached as "./-".
QString OutputPath(const QString& operand)
{
    return operand == QLatin1String("-") ? QStringLiteral("/dev/stdout") : operand;
}

QString BitRateList()
{
    QStringList rates;
    for (uint32_t rate : encoder_values::kBitRates)
        rates << QString::number(rate);
    return rates.join(u' ');
}

QString ModeList()
{
    QStringList modes;
    for (const char* mode : encoder_values::kModeNames)
        modes << QString::fromLatin1(mode);
    return modes.join(QStringLiteral(" | "));
}

void PrintTagErrors(const QStringList& reports)
{
    // Goes through ShowMessage, so the text reaches standard error by way of the installed
    // TerminalMessageBox.
    for (const QString& report : reports)
        platform::ShowMessage(report, MpaException::ReportCaption());
}

QByteArray Printable(const QString& text)
{
    return platform::EscapedControls(text).toLocal8Bit();
}

void PrintJson(const QJsonArray& results)
{
    // JSON escapes the C0 controls itself; DEL, the C1 controls and the separators and overrides
    // it leaves raw are escaped the same way, which keeps every value as it is.
    const QString json = QString::fromUtf8(QJsonDocument(results).toJson(QJsonDocument::Indented));
    QString shown;
    shown.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() >= 0x7F && platform::IsControlToEscape(c.unicode()))
            shown += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    std::fputs(shown.toUtf8().constData(), stdout);
}

void PrintError(const QString& text)
{
    // The exchange reads and clears the flag in one step, so one progress line gets one line end
    // even if two threads print.
    if (g_progressOnLine.exchange(false))  // a progress line waits for its end
        std::fputc('\n', stderr);
    std::fprintf(stderr, "wendrake-cli: %s\n", Printable(text).constData());
}

QString CannotOpen(const QString& path)
{
    const QFileInfo info(path);
    // The first matching reason wins, so a missing path is not reported as unreadable.
    QString reason;
    if (!info.exists())
        reason = QStringLiteral("No such file or directory");
    else if (info.isDir())
        reason = QStringLiteral("it is a folder");
    else if (const QString special = platform::SpecialFileKind(path); !special.isEmpty())
        reason = QStringLiteral("it is not a regular file but %1").arg(special);
    else if (!info.isReadable())
        reason = QStringLiteral("Permission denied");
    // Both values go into one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    return reason.isEmpty() ? QString() : QStringLiteral("Cannot open %1: %2").arg(path, reason);
}

platform::SourceType KindSaid(const QString& path)
{
    const platform::SourceType kind = platform::KindOf(path);
    if (const QString lie = platform::NameLie(path, kind); !lie.isEmpty())
        PrintError(QStringLiteral("note: ") + lie);
    return kind;
}

void PrintNote(const QString& source, const RunNote& note)
{
    PrintError(QStringLiteral("%1: %2: %3")
                   .arg(note.kind == RunNote::Kind::Warning ? QStringLiteral("warning") : QStringLiteral("note"),
                        source, note.text));
}

QCommandLineOption QuietOption()
{
    return QCommandLineOption(QStringLiteral("quiet"),
                              QStringLiteral("Do not print notes of what a conversion changed in the audio "
                                             "(resampled, mixed down, shorter than its header); failures and "
                                             "warnings are still printed."));
}

ProgressLine::ProgressLine(QString label) : m_label(std::move(label)), m_active(isatty(STDERR_FILENO)) {}

ProgressLine::~ProgressLine()
{
    Finish();
}

void ProgressLine::Update(int percent)
{
    // m_shown starts at -1, so 0 is drawn; a repeated percentage is not.
    if (!m_active || percent == m_shown || percent < 0 || percent > 100)
        return;
    m_shown = percent;
    g_progressOnLine = true;
    // The carriage return redraws the line in place, and the fixed width of three digits lets each
    // number cover the last.
    std::fprintf(stderr, "\r%s %3d%%", Printable(m_label).constData(), percent);
    std::fflush(stderr);
}

void ProgressLine::Show(const QString& text)
{
    if (!m_active || text == m_shownText)
        return;
    // Spaces over whatever a longer earlier text left.
    const qsizetype clear = std::max<qsizetype>(m_shownText.size() - text.size(), 0);
    // Replaced only after the padding is computed from the old text: "9 files" after "120 files"
    // needs two spaces.
    m_shownText = text;
    g_progressOnLine = true;
    std::fprintf(stderr, "\r%s %s%s", Printable(m_label).constData(), Printable(text).constData(),
                 qPrintable(QString(clear, u' ')));
    std::fflush(stderr);
}

void ProgressLine::Finish()
{
    // Clearing m_active makes later updates and a second Finish(), such as the destructor's, do
    // nothing.
    if (m_active && g_progressOnLine.exchange(false))
        std::fputc('\n', stderr);
    m_active = false;
}

TerminalServices::TerminalServices(bool echoLog)
{
    // Starts afresh, so AnyLogLine() does not report lines echoed under an earlier object.
    g_logPrinted = false;
    InitLog();
    if (echoLog)
        SetLogEcho([](const QString& line) {
            g_logPrinted = true;
            if (g_progressOnLine.exchange(false))
                std::fputc('\n', stderr);
            std::fprintf(stderr, "wendrake-cli: %s\n", Printable(line).constData());
        });
    platform::InstallMessageBoxHandler(std::make_shared<TerminalMessageBox>());
}

TerminalServices::~TerminalServices()
{
    // Resets to nothing rather than to what was installed before, so these objects must not
    // overlap.
    SetLogEcho({});
    platform::InstallMessageBoxHandler(nullptr);
}

bool TerminalServices::AnyLogLine() const
{
    return g_logPrinted;
}

QCommandLineOption NoTagsOption()
{
    return QCommandLineOption(QStringLiteral("no-tags"),
                              QStringLiteral("Do not carry the source's tags (title, artist, cover, …) "
                                             "into the converted file."));
}

bool CopyTagsWanted(const QCommandLineParser& parser)
{
    // The parser looks options up by name, so a newly built NoTagsOption() matches the one the
    // command registered. When it is set, the settings are not touched.
    if (parser.isSet(NoTagsOption()))
        return false;
    CreateSettingsKey();
    // Settings that cannot be loaded fall back to the defaults of OutputSettings.
    const OutputSettings options = LoadOutputOptions().ValueOr(OutputSettings());
    return options.CopyTags() != 0;
}

int RunConversion(const QString& verb, const QString& source, const std::function<RunResult(Transcoder&)>& run,
                  bool quiet)
{
    // A source that is not there is said as decode and info say it; anything else that is no
    // regular file is the run's to refuse.
    if (!QFileInfo::exists(source)) {
        PrintError(CannotOpen(source));
        return kExitFailed;
    }
    ProgressLine progress(QStringLiteral("%1 %2").arg(verb, QFileInfo(source).fileName()));
    // The callback holds progress by reference, so progress is declared first and outlives the
    // transcoder.
    Transcoder transcoder([&progress](int percent) { progress.Update(percent); });
    const RunResult result = run(transcoder);
    // Ends the progress line before anything else is printed. Notes are printed for failed runs
    // too, ahead of the reason.
    progress.Finish();
    for (const RunNote& note : transcoder.TakeNotes())
        if (!quiet || note.kind == RunNote::Kind::Warning)
            PrintNote(source, note);
    if (result)
        return kExitOk;
    PrintError(result.Reason());
    return kExitFailed;
}
