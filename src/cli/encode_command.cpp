// wendrake-cli encode: one encoding run with the stored encoder settings, flags overriding them.
#include "cli_common.h"

#include "engine/encoder_values.h"
#include "engine/settings.h"
#include "engine/transcoder.h"

#include <array>
#include <cstring>
#include <optional>

namespace {

std::optional<uint32_t> ParseBitRate(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || !encoder_values::IsBitRate(value))
        return std::nullopt;
    return value;
}

std::optional<int32_t> ParseMode(const QString& text)
{
    const auto& names = encoder_values::kModeNames;
    for (size_t i = 0; i < names.size(); ++i)
        if (text == QLatin1String(names[i]))
            return int32_t(i);
    return std::nullopt;
}

struct Flag {
    const char* name;
    int32_t platform::BE_CONFIG::*field;
};

constexpr std::array<Flag, 6> kFlags = {{
    {"vbr", &platform::BE_CONFIG::bEnableVBR},
    {"vbr-header", &platform::BE_CONFIG::bWriteVBRHeader},
    {"crc", &platform::BE_CONFIG::bCRC},
    {"copyright", &platform::BE_CONFIG::bCopyright},
    {"original", &platform::BE_CONFIG::bOriginal},
    {"private", &platform::BE_CONFIG::bPrivate},
}};

// Applies the options to config; returns the problem text on a usage error.
QString ApplyOptions(QStringList& args, platform::BE_CONFIG& config, QStringList& files)
{
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (!arg.startsWith(QLatin1String("--"))) {
            files << arg;
            continue;
        }
        const QString name = arg.mid(2);
        bool matched = false;
        for (const Flag& flag : kFlags) {
            if (name == QLatin1String(flag.name)) {
                config.*flag.field = 1;
                matched = true;
            } else if (name == QLatin1String("no-") + QLatin1String(flag.name)) {
                config.*flag.field = 0;
                matched = true;
            }
        }
        if (matched)
            continue;
        if (name != QLatin1String("bitrate") && name != QLatin1String("max-bitrate")
            && name != QLatin1String("mode") && name != QLatin1String("vbr-quality"))
            return QStringLiteral("unknown option %1").arg(arg);
        if (args.isEmpty())
            return QStringLiteral("%1 needs a value").arg(arg);
        const QString value = args.takeFirst();
        if (name == QLatin1String("bitrate") || name == QLatin1String("max-bitrate")) {
            const auto rate = ParseBitRate(value);
            if (!rate)
                return QStringLiteral("%1 takes one of %2").arg(arg, BitRateList());
            (name == QLatin1String("bitrate") ? config.dwBitrate : config.dwMaxBitrate) = *rate;
        } else if (name == QLatin1String("mode")) {
            const auto mode = ParseMode(value);
            if (!mode)
                return QStringLiteral("--mode takes stereo, joint, dual or mono");
            config.nMode = *mode;
        } else {
            bool ok = false;
            const int quality = value.toInt(&ok);
            if (!ok || quality < encoder_values::kBestVbrQuality
                || quality > encoder_values::kLowestVbrQuality)
                return QStringLiteral("--vbr-quality takes %1 to %2")
                    .arg(encoder_values::kBestVbrQuality)
                    .arg(encoder_values::kLowestVbrQuality);
            config.nVBRQuality = quality;
        }
    }
    return {};
}

}  // namespace

int RunEncode(const QStringList& arguments)
{
    TerminalServices services;
    CreateSettingsKey();
    platform::BE_CONFIG config;
    std::memset(&config, 0, sizeof config);
    LoadEncoderSettings(config);

    QStringList args = arguments;
    const QStringList operands = TakeOperandsAfterDoubleDash(args);
    QStringList files;
    if (const QString problem = ApplyOptions(args, config, files); !problem.isEmpty())
        return UsageError(problem);
    files << operands;
    if (files.size() != 2)
        return UsageError(QStringLiteral("encode takes one WAV file and one MP3 file"));

    return RunConversion(services, QStringLiteral("Encoding"), files[0], [&](CTranscoder& transcoder) {
        return transcoder.EncodeWavToMp3(files[0], OutputPath(files[1]), config);
    });
}
