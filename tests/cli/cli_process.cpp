/*
 * Feeds one child process its input, then collects exit code and output.
 */
#include "cli_process.h"

#include <QProcess>

CliResult Cli(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(WENDRAKE_CLI), args);
    p.write(input);
    p.closeWriteChannel();
    CliResult r;
    // After a failed start or a timeout both outputs stay empty, and p's destructor kills a child
    // still running.
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
