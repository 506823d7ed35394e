#include "cli_common.h"
#include "command_line.h"

#include "core/io/termination_signals.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// A name that is not valid text in the system's encoding would reach the file system changed;
// say so rather than report a file that exists as missing.
bool AllArgumentsRepresentable(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        // Decoding and encoding again must give back the same bytes; a byte lost on the way shows
        // as a difference.
        if (QFile::encodeName(QFile::decodeName(raw)) != raw) {
            PrintError(QStringLiteral("the name %1 cannot be handled: it is not valid UTF-8")
                           .arg(QString::fromLatin1(raw.toPercentEncoding("/ "))));
            return false;
        }
    }
    return true;
}

struct Command {
    const char* name;
    int (*run)(QStringList args);  // its own: convert lets go of 10,000 paths once it has listed them
};

constexpr Command kCommands[] = {
    {"encode", RunEncode}, {"decode", RunDecode}, {"length", RunLength},
    {"info", RunInfo},     {"tag", RunTag},       {"convert", RunConvert},
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::EndOnTerminationSignals();
    if (!AllArgumentsRepresentable(argc, argv))
        return kExitFailed;
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs(qPrintable(OverviewText()), stderr);
        return kExitUsage;
    }
    const QString first = args.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")
        || (first == QLatin1String("help") && args.isEmpty())) {
        std::fputs(qPrintable(OverviewText()), stdout);
        return kExitOk;
    }
    if (first == QLatin1String("--version")) {
        std::fputs(qPrintable(VersionText()), stdout);
        return kExitOk;
    }
    // "help COMMAND" is "COMMAND --help".
    const bool help = first == QLatin1String("help");
    const QString name = help ? args.takeFirst() : first;
    for (const Command& command : kCommands)
        if (name == QLatin1String(command.name))
            return command.run(help ? QStringList{QStringLiteral("--help")} : std::move(args));
    PrintError(QStringLiteral("unknown command '%1'").arg(name));
    std::fputs(qPrintable(OverviewText()), stderr);
    return kExitUsage;
}
