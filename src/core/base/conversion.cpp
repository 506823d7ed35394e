/*
 * Maps each conversion to its command-line name, file extension and display name through one
 * constant table, which the lookups in both directions walk from the front.
 */
#include "core/base/conversion.h"

#include <array>

namespace {

struct Format {
    Conversion conversion;
    const char* name;       // on the command line
    const char* extension;  // of the target
    const char* shown;      // in messages
};

constexpr std::array<Format, 5> kFormats = {{
    {Conversion::ToMp3, "mp3", ".mp3", "MP3"},
    {Conversion::ToWav, "wav", ".wav", "WAV"},
    {Conversion::ToFlac, "flac", ".flac", "FLAC"},
    {Conversion::ToOpus, "opus", ".opus", "Opus"},
    {Conversion::ToOgg, "ogg", ".ogg", "Ogg Vorbis"},
}};

const Format& FormatOf(Conversion conversion)
{
    for (const Format& format : kFormats)
        if (format.conversion == conversion)
            return format;
    // A conversion without a row gets the first one, MP3, so a new enum value needs its own row
    // here.
    return kFormats.front();
}

}  // namespace

QString TargetExtension(Conversion conversion)
{
    return QString::fromLatin1(FormatOf(conversion).extension);
}

QString FormatName(Conversion conversion)
{
    return QString::fromLatin1(FormatOf(conversion).shown);
}

std::optional<Conversion> ConversionNamed(const QString& name)
{
    // The match is exact and case-sensitive: "mp3" is found, "MP3" gives nullopt.
    for (const Format& format : kFormats)
        if (name == QLatin1String(format.name))
            return format.conversion;
    return std::nullopt;
}
