// wendrake-cli info: what the program's own analysis finds in each file, as text or JSON.
#include "cli_common.h"
#include "command_line.h"

#include "core/tags/tag_transfer.h"
#include "core/mpeg/mp3_facts.h"
#include "core/mpeg/mpa_exception.h"
#include "core/audio/audio_source_reader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// An absent value becomes null, so a script can tell unknown from a real 0. The widening to qint64
// keeps the upper half of the uint32_t range positive.
QJsonValue Optional(const std::optional<uint32_t>& value)
{
    return value ? QJsonValue(qint64(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonValue TextOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonObject Mp3Object(const Mp3Facts& f)
{
    const std::optional<EncoderTagFields>& e = f.encoderTag;
    // Without an encoder tag the encoder, delay and padding are all null. std::min keeps
    // audio_size from passing below zero: with the audio beginning at 500 and ending at 300 it is
    // 300 - 300 = 0.
    QJsonObject mpeg{
        {QStringLiteral("version"), f.version},
        {QStringLiteral("layer"), f.layer},
        {QStringLiteral("sample_rate"), qint64(f.sampleRate)},
        {QStringLiteral("channels"), f.channels},
        {QStringLiteral("channel_mode"), f.channelMode},
        {QStringLiteral("bitrate_kbps"), qint64(f.bitRateKbps)},
        {QStringLiteral("bitrate_mode"), f.bitRateMode},
        {QStringLiteral("vbr_header"), TextOrNull(f.vbrHeader)},
        {QStringLiteral("frames"), Optional(f.frames)},
        {QStringLiteral("encoder"), TextOrNull(e ? e->encoder : QString())},
        {QStringLiteral("encoder_delay"), Optional(e ? std::optional(e->delay) : std::nullopt)},
        {QStringLiteral("encoder_padding"), Optional(e ? std::optional(e->padding) : std::nullopt)},
        {QStringLiteral("audio_offset"), qint64(f.audioBegin)},
        {QStringLiteral("audio_size"), qint64(f.audioEnd - std::min(f.audioBegin, f.audioEnd))},
        {QStringLiteral("passed_over_bytes"), qint64(f.passedOver)},
    };
    // An MP3 without tags gets an empty array, not null.
    QJsonArray tags;
    for (const Mp3TagFacts& tag : f.tags)
        tags.append(QJsonObject{{QStringLiteral("type"), tag.type},
                                {QStringLiteral("offset"), qint64(tag.offset)},
                                {QStringLiteral("size"), qint64(tag.size)}});
    return {{QStringLiteral("kind"), QStringLiteral("mp3")},
            {QStringLiteral("duration_s"), qint64(f.estimatedSeconds)},
            {QStringLiteral("mpeg"), mpeg},
            {QStringLiteral("tags"), tags}};
}

// The cast comes before the division, so fractions survive: 66150 frames at 44100 Hz are 1.5. A
// sample rate of 0 gives 0.0 in place of a division by zero.
double Seconds(const platform::AudioSourceReader& wav)
{
    return wav.SampleRate() > 0 ? double(wav.Frames()) / wav.SampleRate() : 0.0;
}

QJsonObject WavObject(const platform::AudioSourceReader& wav)
{
    const QJsonObject details{{QStringLiteral("format"), wav.FormatName()},
                              {QStringLiteral("sample_rate"), wav.SampleRate()},
                              {QStringLiteral("channels"), wav.FileChannels()},
                              {QStringLiteral("bits"), wav.BitsPerSample()},
                              {QStringLiteral("frames"), qint64(wav.Frames())}};
    // A WAV's details under "wav"; those of FLAC, AIFF and Ogg files under "audio".
    const QString kind = wav.Kind().toLower();
    // The time is rounded to milliseconds: 100000 frames at 44100 Hz are about 2.26757 s, given as
    // 2.268. An MP3's duration_s is a whole number instead, being an estimate in seconds.
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("duration_s"), std::round(Seconds(wav) * 1000.0) / 1000.0},
            {kind == QLatin1String("wav") ? QStringLiteral("wav") : QStringLiteral("audio"), details}};
}

// Cuts the fraction off and pads the seconds to two digits: 125.9 gives 2:05. Minutes are not
// split into hours, so 3725 gives 62:05.
QString Clock(double seconds)
{
    const qint64 whole = qint64(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void PrintMp3(const QString& path, const Mp3Facts& f)
{
    std::printf("%s\n", Printable(path).constData());
    std::printf("  Kind: MP3, MPEG %s Layer %s, %u Hz, %s (%d channel%s)\n", Printable(f.version).constData(),
                f.layer == 3   ? "III"
                : f.layer == 2 ? "II"
                               : "I",
                f.sampleRate, Printable(f.channelMode).constData(), f.channels, f.channels == 1 ? "" : "s");
    std::printf("  Bit rate: %u kbit/s in the first frame, %s\n", f.bitRateKbps, Printable(f.bitRateMode).constData());
    // A header without a frame count prints as 0 frames here, where the JSON has null.
    if (!f.vbrHeader.isEmpty())
        std::printf("  VBR header: %s, %u frames\n", Printable(f.vbrHeader).constData(), f.frames.value_or(0));
    if (const auto& e = f.encoderTag)
        std::printf("  Encoder: %s, delay %u samples, padding %u samples\n", Printable(e->encoder).constData(), e->delay,
                    e->padding);
    // The second number is the first byte after the tag: offset 0 and size 128 print as bytes 0 to
    // 128.
    for (const Mp3TagFacts& tag : f.tags)
        std::printf("  Tag: %s, bytes %u to %u (%u bytes)\n", Printable(tag.type).constData(), tag.offset,
                    tag.offset + tag.size, tag.size);
    if (f.tags.empty())
        std::printf("  Tags: none\n");
    std::printf("  Audio: bytes %u to %u\n", f.audioBegin, f.audioEnd);
    // The text has this line when there is something to tell; the JSON has passed_over_bytes also
    // when it is 0.
    if (f.passedOver > 0)
        std::printf("  Passed over: %u bytes after the last frame, which are not audio\n", f.passedOver);
    std::printf("  Playing time: %s (%u s, estimated)\n", Printable(Clock(f.estimatedSeconds)).constData(),
                f.estimatedSeconds);
}

void PrintWav(const QString& path, const platform::AudioSourceReader& wav)
{
    std::printf("%s\n", Printable(path).constData());
    // A lossy stream (Opus, Vorbis) has no bits a sample to give, and a format named with its
    // depth ("Signed 16 bit PCM") is not told it twice.
    const QByteArray depth = QByteArray::number(wav.BitsPerSample());
    const QByteArray bits = wav.BitsPerSample() > 0 && !wav.FormatName().contains(QString::fromLatin1(depth + " bit"))
                                ? QByteArray(", ") + depth + " bits"
                                : QByteArray();
    std::printf("  Kind: %s, %s, %d Hz, %d channel%s%s\n", Printable(wav.Kind()).constData(),
                Printable(wav.FormatName()).constData(), wav.SampleRate(), wav.FileChannels(),
                wav.FileChannels() == 1 ? "" : "s", bits.constData());
    // %lld needs a long long whatever type Frames() returns, hence the cast.
    std::printf("  Frames: %lld\n", static_cast<long long>(wav.Frames()));
    std::printf("  Playing time: %s (%.3f s)\n", Printable(Clock(Seconds(wav))).constData(), Seconds(wav));
}

// The values a conversion would carry, under TagLib's names, and whether there is a cover. "tags"
// is taken already: an MP3's tags by kind and byte range.
QJsonObject TagValuesObject(const QString& path)
{
    const CarriedTags tags = ReadCarriedTags(path);
    QJsonObject values;
    // Each value is an array, even with a single entry, because a tag may hold several under one
    // name.
    for (auto it = tags.properties.begin(); it != tags.properties.end(); ++it)
        values.insert(it.key(), QJsonArray::fromStringList(it.value()));
    // The cover's type and its size in bytes are reported, not the picture itself; null means
    // there is none.
    const QJsonValue cover = tags.cover.isEmpty()
                                 ? QJsonValue(QJsonValue::Null)
                                 : QJsonObject{{QStringLiteral("mime"), TextOrNull(tags.coverMime)},
                                               {QStringLiteral("size"), qint64(tags.cover.size())}};
    return {{QStringLiteral("tag_values"), values}, {QStringLiteral("cover"), cover}};
}

// A key present in both takes the value of from, so objects merged into one result must not use
// the same key for different things.
void Merge(QJsonObject& into, const QJsonObject& from)
{
    for (auto it = from.begin(); it != from.end(); ++it)
        into.insert(it.key(), it.value());
}

// A file that does not read: no kind, no time, and why.
QJsonObject Unread(QJsonObject result, const QString& reason)
{
    // The path already in result stays. The same three keys exist for a file that reads, so a
    // script can look at error first in either case.
    result.insert(QStringLiteral("kind"), QJsonValue::Null);
    result.insert(QStringLiteral("duration_s"), QJsonValue::Null);
    result.insert(QStringLiteral("error"), reason);
    return result;
}

// A WAV (FLAC, AIFF, Ogg) by its content, else an MP3; when neither reads, the reason fits what
// the file is.
QJsonObject Describe(const QString& path, bool printText)
{
    // Tries the steps in turn: CannotOpen first, so that a file that does not open is not reported
    // as a bad format, then AudioSourceReader, then the MP3 analysis. A failure ends in Unread,
    // and the returned object has an error key in each case.
    QJsonObject result{{QStringLiteral("path"), path}};
    if (const QString reason = CannotOpen(path); !reason.isEmpty())
        return Unread(result, reason);
    const platform::SourceType kind = KindSaid(path);
    platform::AudioSourceReader wav;
    if (wav.Open(path)) {
        if (printText)
            PrintWav(path, wav);
        Merge(result, WavObject(wav));
        Merge(result, TagValuesObject(path));
        result.insert(QStringLiteral("error"), QJsonValue::Null);
        return result;
    }
    QString reason;
    // Declared outside the try block, so that the handler can still print the tag errors collected
    // before the exception.
    QStringList tagErrors;
    try {
        const Mp3Facts facts = DescribeMp3(path, &tagErrors);
        PrintTagErrors(tagErrors);
        if (printText)
            PrintMp3(path, facts);
        Merge(result, Mp3Object(facts));
        Merge(result, TagValuesObject(path));
        result.insert(QStringLiteral("error"), QJsonValue::Null);
        return result;
    } catch (const MpaException& e) {
        PrintTagErrors(tagErrors);
        reason = e.GetErrorLine();
    }
    // Both readers have failed by now, and reason holds the MP3 one's. Where KindSaid gave a PCM
    // type, the message from wav fits better and replaces it.
    if (platform::IsPcmSourceType(kind))
        reason = CannotRead(platform::SourceNamed(wav.Type(), path), wav.ErrorText());
    return Unread(result, reason);
}

}  // namespace

int RunInfo(QStringList args)
{
    CommandLine command(
        QStringLiteral("info"),
        QStringLiteral("Tells what the program's own analysis finds in each file: for an MP3 "
                       "its stream, VBR header, encoder delay and padding, tags and estimated "
                       "playing time; for a WAV its format and duration; with --json also "
                       "every tag's values and the cover."));
    QCommandLineParser& parser = command.Parser();
    const QCommandLineOption json(
        QStringLiteral("json"), QStringLiteral("Print one JSON array with an object per file, for scripts."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("MP3, WAV, FLAC, AIFF or Ogg files."),
                                 QStringLiteral("FILE..."));
    if (const auto done = command.Parse(args))
        return *done;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return command.UsageError(QStringLiteral("info takes one or more files"));

    TerminalServices services;
    const bool text = !parser.isSet(json);
    bool anyFailed = false;
    QJsonArray results;
    // One bad file does not end the run: the rest are still described, and the exit code tells at
    // the end that something failed.
    for (const QString& path : files) {
        const QJsonObject result = Describe(path, text);
        // Describe puts null under error on success, so a string there marks a failure.
        if (result.value(QStringLiteral("error")).isString()) {
            anyFailed = true;
            // Pushes out the text of the files before, so the error message comes after it when
            // both go to one terminal.
            std::fflush(stdout);
            PrintError(result.value(QStringLiteral("error")).toString());
        }
        results.append(result);
    }
    // Printed once, after the loop, so the output is one valid array with the failed files in it
    // too.
    if (!text)
        PrintJson(results);
    return anyFailed ? kExitFailed : kExitOk;
}
