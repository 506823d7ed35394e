// wendrake-cli length: the estimated playing time of each file, one line per file or as JSON.
#include "cli_common.h"
#include "command_line.h"

#include "core/mpeg/audio_file_scan.h"
#include "core/audio/audio_source_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// An MP3's playing time as its frames estimate it; that of a WAV, FLAC, AIFF or Ogg file from
// its frame count, in whole seconds too.
LengthEstimate Length(const QString& path, platform::SourceType kind)
{
    if (!platform::IsPcmSourceType(kind))
        return EstimateLength(path);
    // seconds stays empty unless the file opens, which is how RunLength tells a failure from a
    // length of 0.
    LengthEstimate estimate;
    platform::AudioSourceReader reader;
    // The division drops the rest: 2999 ms are 2 seconds.
    if (reader.Open(path))
        estimate.seconds = uint32_t(reader.LengthMs() / 1000);
    else
        estimate.error = CannotRead(platform::SourceNamed(reader.Type(), path), reader.ErrorText());
    return estimate;
}

}  // namespace

// Takes the files one by one and goes on after a failure, so each one has its object in results;
// the exit code is kExitFailed when at least one had no length.
int RunLength(QStringList args)
{
    CommandLine command(QStringLiteral("length"),
                        QStringLiteral("Prints the playing time of each file in whole seconds (an MP3's as "
                                       "its frames estimate it), a tab and its name, one line per file."));
    QCommandLineParser& parser = command.Parser();
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print one JSON array with an object per file: path, "
                                                 "duration_s, error."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("MP3, WAV, FLAC, AIFF or Ogg files."),
                                 QStringLiteral("FILE..."));
    if (const auto done = command.Parse(args))
        return *done;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return command.UsageError(QStringLiteral("length takes one or more files"));

    TerminalServices services;
    bool anyFailed = false;
    QJsonArray results;
    for (const QString& path : files) {
        QJsonObject result{{QStringLiteral("path"), path}};
        // Fresh for each file. When CannotOpen gives a reason, Length is not called and seconds
        // stays empty, which leads to the error branch below; otherwise the assignment replaces
        // the whole struct, the empty error included.
        LengthEstimate estimate;
        estimate.error = CannotOpen(path);
        if (estimate.error.isEmpty())
            estimate = Length(path, KindSaid(path));
        // Printed before the outcome is looked at, so tag errors show up next to a good length as
        // well.
        PrintTagErrors(estimate.tagErrors);
        // Tests whether there is a value, not the value itself: a WAV shorter than a second has 0
        // and still counts as read.
        if (estimate.seconds) {
            result.insert(QStringLiteral("duration_s"), qint64(*estimate.seconds));
            result.insert(QStringLiteral("error"), QJsonValue::Null);
            if (!parser.isSet(json))
                std::printf("%u\t%s\n", *estimate.seconds, Printable(path).constData());
        } else {
            anyFailed = true;
            const QString reason = estimate.error;
            result.insert(QStringLiteral("duration_s"), QJsonValue::Null);
            result.insert(QStringLiteral("error"), reason);
            // Lines for earlier files go out first, so that the error message keeps its place in
            // the order of the files.
            std::fflush(stdout);
            PrintError(reason);
        }
        results.append(result);
    }
    if (parser.isSet(json))
        PrintJson(results);
    return anyFailed ? kExitFailed : kExitOk;
}
