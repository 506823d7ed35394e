/*
 * Adds the flags for FLAC, Opus and Vorbis and --reencode to the parser, and copies the parsed
 * values into an EncoderSettings. One table ties each numeric flag to its range and its field, so
 * the help, the check and the refusal quote the same limits. The object must be constructed before
 * the parsing, and ApplyTo called after it.
 */
#include "format_options.h"

#include "core/settings/setting_values.h"

#include <QCommandLineParser>

#include <array>

namespace {

struct Level {
    const char* name;
    const setting_values::Number* value;
    int32_t EncoderSettings::*field;
    const char* help;
};

constexpr std::array<Level, 3> kLevels = {{
    {"flac-level", &setting_values::kFlacLevel, &EncoderSettings::flacLevel,
     "FLAC compression, %1 (fastest) to %2 (smallest); every level is lossless (default: %3)."},
    {"opus-bitrate", &setting_values::kOpusBitRate, &EncoderSettings::opusBitRate,
     "Opus bit rate in kbit/s, %1 to %2, variable (default: %3)."},
    {"vorbis-quality", &setting_values::kVorbisQuality, &EncoderSettings::vorbisQuality,
     "Ogg Vorbis quality, %1 (lowest) to %2 (best) (default: %3)."},
}};

const QString kReencode = QStringLiteral("reencode");

}  // namespace

FormatOptions::FormatOptions(QCommandLineParser& parser) : m_parser(parser)
{
    // Each arg() fills the lowest-numbered marker left, so the help texts get the minimum as %1,
    // the maximum as %2 and the default as %3.
    for (const Level& level : kLevels)
        parser.addOption({QLatin1String(level.name),
                          QString::fromLatin1(level.help)
                              .arg(level.value->minimum)
                              .arg(level.value->maximum)
                              .arg(level.value->defaultValue),
                          QStringLiteral("N")});
    parser.addOption({kReencode, QStringLiteral("Encode a source already in the --to format again (FLAC "
                                                "at another level, say) instead of copying it.")});
}

Result<void> FormatOptions::ApplyTo(EncoderSettings& settings) const
{
    for (const Level& level : kLevels) {
        const QString name = QLatin1String(level.name);
        if (!m_parser.isSet(name))
            continue;
        bool ok = false;
        const int value = m_parser.value(name).toInt(&ok);
        if (!ok || !level.value->Contains(value))
            return Result<void>::Failed(
                QStringLiteral("--%1 takes %2 to %3").arg(name).arg(level.value->minimum).arg(level.value->maximum));
        settings.*level.field = value;
    }
    // Set whenever the levels were accepted, given or not: unlike a level flag left out, a missing
    // --reencode clears the value already in settings.
    settings.reencode = m_parser.isSet(kReencode);
    return Result<void>::Done();
}
