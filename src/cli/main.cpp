#include "cli_common.h"

#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// A name that is not valid text in the system's encoding would reach the file system changed;
// say so rather than report a file that exists as missing.
bool AllArgumentsRepresentable(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        if (QFile::encodeName(QFile::decodeName(raw)) != raw) {
            PrintError(QStringLiteral("the name %1 cannot be handled: it is not valid UTF-8")
                           .arg(QString::fromLatin1(raw.toPercentEncoding("/ "))));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::EndOnTerminationSignals();
    if (!AllArgumentsRepresentable(argc, argv))
        return kExitFailed;
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return UsageError({});
    const QString command = args.takeFirst();
    if (command == QLatin1String("encode"))
        return RunEncode(args);
    if (command == QLatin1String("decode"))
        return RunDecode(args);
    if (command == QLatin1String("length"))
        return RunLength(args);
    if (command == QLatin1String("tag"))
        return RunTag(args);
    return UsageError(QStringLiteral("unknown command '%1'").arg(command));
}
