/*
 * Registers the encoder flags on a QCommandLineParser and, once it has parsed, turns what was
 * given into settings. The constructor must therefore run before the parsing, and the other
 * methods after it, since they read the parser through the reference kept. ApplyTo writes into an
 * EncoderSettings; the ReplayGain and ID3v2 choices are asked for separately and fall back on the
 * stored output settings. Call ApplyTo first: it refuses a bad --id3v2 value, which
 * Id3v2VersionWanted does not report.
 */
#include "encoder_options.h"

#include "cli_common.h"

#include "core/settings/encoder_values.h"
#include "core/settings/settings.h"

#include <QCommandLineParser>

#include <array>
#include <optional>

namespace {

// One on/off flag and the field it sets. The pointer to member lets the same loop in ApplyTo write
// to whichever field the row names.
struct Switch {
    const char* name;
    int32_t EncoderSettings::*field;
    const char* help;
    const char* noHelp = nullptr;  // null: "Turn --name off."
    bool inverted = false;         // the field stores the --no- form being on
};

// Each row yields two options, --name and --no-name. Change the 7 together with the rows: one row
// too many does not compile, but one too few leaves a Switch with a null name for the loops to
// use.
constexpr std::array<Switch, 7> kSwitches = {{
    {"vbr", &EncoderSettings::vbr, "Variable bit rate; a new user's choice.",
     "Constant bit rate at --bitrate (128 kbit/s when the stored VBR range starts at 32, its lowest)."},
    {"vbr-header", &EncoderSettings::vbrHeader,
     "No effect, kept for scripts: the Xing/Info header is always written (gapless playback)."},
    {"crc", &EncoderSettings::crc, "Protect each frame with a checksum."},
    {"copyright", &EncoderSettings::copyright, "Set the copyright bit."},
    {"original", &EncoderSettings::original, "Set the original bit."},
    {"private", &EncoderSettings::privateBit, "Set the private bit."},
    {"reservoir", &EncoderSettings::noReservoir,
     "Let frames lend each other unused bits (the bit reservoir); the default.",
     "Make every frame stand alone, for tools that cut MP3s frame by frame; it costs quality, most before "
     "sudden sounds.",
     true},
}};

const QString kBitRate = QStringLiteral("bitrate");
const QString kMaxBitRate = QStringLiteral("max-bitrate");
const QString kMode = QStringLiteral("mode");
const QString kVbrQuality = QStringLiteral("vbr-quality");
const QString kReplayGain = QStringLiteral("replaygain");
const QString kId3v2 = QStringLiteral("id3v2");

QString NoForm(const char* name)
{
    return QStringLiteral("no-") + QLatin1String(name);
}

// Text that is no number, a negative number and a number IsBitRate turns down all come back as
// nullopt, so the caller has one case to refuse.
std::optional<uint32_t> ParseBitRate(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || !encoder_values::IsBitRate(value))
        return std::nullopt;
    return value;
}

// The position of the name is cast to ChannelMode, so kModeNames must keep the order of the
// enumerators' values. The match is exact, case included.
std::optional<platform::ChannelMode> ParseMode(const QString& text)
{
    const auto& names = encoder_values::kModeNames;
    for (size_t i = 0; i < names.size(); ++i)
        if (text == QLatin1String(names[i]))
            return platform::ChannelMode(i);
    return std::nullopt;
}

}  // namespace

EncoderOptions::EncoderOptions(QCommandLineParser& parser) : m_parser(parser)
{
    using namespace encoder_values;
    parser.addOption({kBitRate,
                      QStringLiteral("Bit rate in kbit/s (the minimum with --vbr): %1.").arg(BitRateList()),
                      QStringLiteral("N")});
    parser.addOption({kMode, QStringLiteral("Channel mode: %1.").arg(ModeList()), QStringLiteral("M")});
    parser.addOption(
        {kVbrQuality,
         QStringLiteral("VBR quality, %1 (best) to %2.").arg(kBestVbrQuality).arg(kLowestVbrQuality),
         QStringLiteral("N")});
    parser.addOption(
        {kMaxBitRate,
         QStringLiteral("Highest bit rate with --vbr, in kbit/s; one not above --bitrate means %1.")
             .arg(kVbrLiftedMaximum),
         QStringLiteral("N")});
    for (const Switch& flag : kSwitches) {
        parser.addOption({QLatin1String(flag.name), QLatin1String(flag.help)});
        parser.addOption({NoForm(flag.name),
                          flag.noHelp ? QLatin1String(flag.noHelp)
                                      : QStringLiteral("Turn --%1 off.").arg(QLatin1String(flag.name))});
    }
    parser.addOption({kReplayGain, QStringLiteral("Measure the loudness and write ReplayGain 2.0 tags "
                                                  "(track, and album within a batch); the default.")});
    parser.addOption({QStringLiteral("no-") + kReplayGain, QStringLiteral("Write no ReplayGain tags.")});
    parser.addOption({kId3v2,
                      QStringLiteral("The ID3v2 version of the tags written: 3 (read by every player) or 4 "
                                     "(default: the saved setting; 3 for a new user)."),
                      QStringLiteral("3|4")});
}

// A flag value that Id3v2VersionFrom turns down falls through to the stored setting, and a stored
// number it turns down ends as V23.
Id3v2Version EncoderOptions::Id3v2VersionWanted() const
{
    if (m_parser.isSet(kId3v2))
        if (const auto given = Id3v2VersionFrom(m_parser.value(kId3v2).toInt()))
            return *given;
    CreateSettingsKey();
    const OutputSettings options = LoadOutputOptions().ValueOr(OutputSettings());
    return Id3v2VersionFrom(options.Id3v2Version()).value_or(Id3v2Version::V23);
}

bool EncoderOptions::ReplayGainWanted() const
{
    // Stays empty when neither flag was given, which is different from a given false.
    // optionNames() lists the flags in command-line order, repeats included, so for --replaygain
    // --no-replaygain the later one leaves false.
    std::optional<bool> given;
    for (const QString& name : m_parser.optionNames()) {
        if (name == kReplayGain)
            given = true;
        else if (name == QStringLiteral("no-") + kReplayGain)
            given = false;
    }
    if (given)
        return *given;
    CreateSettingsKey();
    const OutputSettings options = LoadOutputOptions().ValueOr(OutputSettings());
    return options.ReplayGain() != 0;
}

// Stops at the first bad value. Changes made up to there stay in config, so after a failure the
// caller must not go on using it.
Result<void> EncoderOptions::ApplyTo(EncoderSettings& config) const
{
    const auto refused = [](QString why) { return Result<void>::Failed(std::move(why)); };
    // Taken before the switches, which may overwrite config.vbr: the test for a move from VBR to a
    // constant rate needs the stored value.
    const bool storedVbr = config.vbr != 0;
    // Switches in the order given, so that the last of --crc and --no-crc holds.
    for (const QString& name : m_parser.optionNames())
        for (const Switch& flag : kSwitches) {
            // For an inverted row the values swap: --no-reservoir puts 1 in noReservoir and
            // --reservoir puts 0. Flags that take a value match no row and pass by.
            if (name == QLatin1String(flag.name))
                config.*flag.field = flag.inverted ? 0 : 1;
            else if (name == NoForm(flag.name))
                config.*flag.field = flag.inverted ? 1 : 0;
        }
    for (const QString& name : {kBitRate, kMaxBitRate}) {
        if (!m_parser.isSet(name))
            continue;
        const auto rate = ParseBitRate(m_parser.value(name));
        if (!rate)
            return refused(QStringLiteral("--%1 takes one of %2").arg(name, BitRateList()));
        (name == kBitRate ? config.bitRate : config.maxBitRate) = *rate;
    }
    // --no-vbr over a stored VBR range: its lowest rate was the range's floor, not a constant rate.
    if (storedVbr && config.vbr == 0 && !m_parser.isSet(kBitRate))
        config.bitRate = encoder_values::ConstantRateAfterVbr(config.bitRate);
    if (m_parser.isSet(kMode)) {
        const auto mode = ParseMode(m_parser.value(kMode));
        if (!mode)
            return refused(QStringLiteral("--mode takes %1").arg(ModeList()));
        config.mode = *mode;
    }
    if (m_parser.isSet(kVbrQuality)) {
        bool ok = false;
        const int quality = m_parser.value(kVbrQuality).toInt(&ok);
        if (!ok || quality < encoder_values::kBestVbrQuality || quality > encoder_values::kLowestVbrQuality)
            return refused(QStringLiteral("--vbr-quality takes %1 to %2")
                               .arg(encoder_values::kBestVbrQuality)
                               .arg(encoder_values::kLowestVbrQuality));
        config.vbrQuality = quality;
    }
    // A check alone: the version itself is fetched through Id3v2VersionWanted. The text is
    // compared, so 03 is refused although toInt() would read it as 3.
    if (m_parser.isSet(kId3v2) && m_parser.value(kId3v2) != QLatin1String("3")
        && m_parser.value(kId3v2) != QLatin1String("4"))
        return refused(QStringLiteral("--id3v2 takes 3 or 4"));
    return Result<void>::Done();
}
