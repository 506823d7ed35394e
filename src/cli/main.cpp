#include "cli_common.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
