#pragma once

#include "core/settings/encoder_values.h"
#include "core/io/known_folders.h"

#include <QString>

#include <algorithm>
#include <cstdint>

/// Where converted files go (the OutputOpt value).
enum OutputFolderChoice : int32_t {
    kOutputBesideSource = 0,  // each file next to its source
    kOutputToFolder = 1,      // every file into the output folder
};

/// What the window's encode button makes (the OutputFormat value).
enum OutputFormatChoice : int32_t {
    kFormatMp3 = 0,
    kFormatFlac = 1,
    kFormatOpus = 2,
    kFormatOgg = 3,
};

// Every value of the settings key, declared once: its name in the store, how its record holds
// it, its default and its valid range. Loading, saving, the mend of a damaged store and the
// options pages all take them from here, so that they cannot drift apart.
namespace setting_values {

/// How the record holds a stored 32-bit number (and how a log line prints it).
enum class Field { Int32, UInt32 };

/// What loading does with a stored number outside its range.
enum class Mend {
    Keep,            // passed on as stored: its users read any nonzero as on or clamp it themselves
    Clamp,           // the nearer end of the range
    NearestBitRate,  // the offered bit rate nearest to it
};

/// A number stored as a 4-byte REG_DWORD.
struct Number {
    const char* key;
    Field field;
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
    Mend mend;

    constexpr bool Contains(int64_t value) const
    {
        if (mend == Mend::NearestBitRate)
            return encoder_values::IsBitRate(value);
        return value >= minimum && value <= maximum;
    }
    constexpr int32_t Clamped(int64_t value) const
    {
        return int32_t(std::clamp<int64_t>(value, minimum, maximum));
    }
    /// What loading passes on for the stored 32 bits.
    constexpr int32_t Mended(int32_t stored) const
    {
        switch (mend) {
        case Mend::Clamp: return Clamped(stored);
        case Mend::NearestBitRate:
            // Bit rates are stored unsigned; one with the top bit set is read as negative.
            return int32_t(encoder_values::NearestBitRate(stored));
        case Mend::Keep: break;
        }
        return stored;
    }
};

/// A text stored as REG_SZ (REG_EXPAND_SZ is read too, literally).
struct Text {
    const char* key;
    QString (*defaultValue)();
    uint32_t maxUnits;  // UTF-16 units including the terminating NUL; longer data is ignored
};

constexpr Number Flag(const char* key, int32_t defaultValue)
{
    return {key, Field::Int32, defaultValue, 0, 1, Mend::Keep};
}

constexpr Number BitRate(const char* key, int32_t defaultValue)
{
    return {key,
            Field::UInt32,
            defaultValue,
            int32_t(encoder_values::kBitRates.front()),
            int32_t(encoder_values::kBitRates.back()),
            Mend::NearestBitRate};
}

// The encoder settings. A new user gets the encoder's recommended quality: VBR quality 2 between
// 32 and 320 kbit/s, joint stereo; stored values are kept.
inline constexpr Number kBitRate = BitRate("BitRate", 32);
inline constexpr Number kMode{.key = "Mode",
                              .field = Field::Int32,
                              .defaultValue = encoder_values::kJointStereo,  // a stored value is kept
                              .minimum = 0,
                              .maximum = int32_t(encoder_values::kModeNames.size()) - 1,
                              .mend = Mend::Clamp};
inline constexpr Number kVbr = Flag("VBR", 1);
/// Read and kept for older settings files; the Info/LAME header is always written now, so that
/// every MP3 plays back gaplessly.
inline constexpr Number kVbrHeader = Flag("VBRHeader", 0);
inline constexpr Number kMaxBitRate = BitRate("MaxBitRate", 320);
inline constexpr Number kVbrQuality{.key = "VBRQuality",
                                    .field = Field::Int32,
                                    .defaultValue = encoder_values::kRecommendedVbrQuality,
                                    .minimum = encoder_values::kBestVbrQuality,
                                    .maximum = encoder_values::kLowestVbrQuality,
                                    .mend = Mend::Clamp};
inline constexpr Number kCrc = Flag("CRC", 0);
inline constexpr Number kCopyright = Flag("Copyright", 0);
inline constexpr Number kOriginal = Flag("Original", 0);
inline constexpr Number kPrivate = Flag("Private", 0);
/// 1 turns the bit reservoir off, so that every frame stands alone (for tools that cut MP3s
/// frame by frame); it costs quality, most before sudden sounds.
inline constexpr Number kNoReservoir = Flag("NoReservoir", 0);

// The other formats' settings, and what the window's encode button makes.
/// FLAC compression: 0 fastest .. 8 smallest; every level is lossless.
inline constexpr Number kFlacLevel{
    .key = "FlacLevel", .field = Field::Int32, .defaultValue = 5, .minimum = 0, .maximum = 8, .mend = Mend::Clamp};
/// Opus bit rate in kbit/s (VBR).
inline constexpr Number kOpusBitRate{
    .key = "OpusBitRate", .field = Field::Int32, .defaultValue = 160, .minimum = 6, .maximum = 512, .mend = Mend::Clamp};
/// Ogg Vorbis quality: -1 lowest .. 10 best.
inline constexpr Number kVorbisQuality{
    .key = "VorbisQuality", .field = Field::Int32, .defaultValue = 6, .minimum = -1, .maximum = 10, .mend = Mend::Clamp};
/// What the encode button makes (OutputFormatChoice).
inline constexpr Number kOutputFormat{.key = "OutputFormat",
                                      .field = Field::Int32,
                                      .defaultValue = kFormatMp3,
                                      .minimum = kFormatMp3,
                                      .maximum = kFormatOgg,
                                      .mend = Mend::Clamp};

// The output options. Any nonzero OutputOpt means the output folder.
inline constexpr Text kOutputPath{"OutputPath", &platform::MusicFolder, 511};
inline constexpr Number kOutputOpt{.key = "OutputOpt",
                                   .field = Field::Int32,
                                   .defaultValue = kOutputToFolder,
                                   .minimum = kOutputBesideSource,
                                   .maximum = kOutputToFolder,
                                   .mend = Mend::Keep};
inline constexpr Number kOutputOpen = Flag("OutputOpen", 1);
inline constexpr Number kPromptForOverwrite = Flag("PromptForOverwrite", 1);
inline constexpr Number kDeleteOriginal = Flag("DeleteOriginal", 0);
inline constexpr Number kPlaySound = Flag("PlaySound", 1);
/// 0 is one per processor core; a larger stored number is kept and limited where workers start.
inline constexpr Number kSimultaneousJobs{.key = "SimultaneousJobs",
                                          .field = Field::Int32,
                                          .defaultValue = 0,
                                          .minimum = 0,
                                          .maximum = 32,
                                          .mend = Mend::Keep};
inline constexpr Number kCopyTags = Flag("CopyTags", 1);
/// Whether encoding measures the loudness and writes ReplayGain tags (edited on the encoder page).
inline constexpr Number kReplayGain = Flag("ReplayGain", 1);
/// How converted files are named by their tags ("{artist}/{album}/{track:02} - {title}"); empty
/// keeps each source's own name.
inline constexpr Text kNamePattern{"NamePattern", [] { return QString(); }, 511};
/// Whether a source folder's cover image (cover.jpg, folder.png, …) is copied beside its converted files.
inline constexpr Number kCopyCover = Flag("CopyCover", 0);
/// The ID3v2 version of the tags written (edited on the encoder page): 3, which every player
/// reads, for new users; 4 for whoever chose it.
inline constexpr Number kId3v2Version{.key = "ID3v2Version",
                                      .field = Field::Int32,
                                      .defaultValue = 3,
                                      .minimum = 3,
                                      .maximum = 4,
                                      .mend = Mend::Clamp};

}  // namespace setting_values
