#pragma once

#include "core/base/conversion.h"
#include "core/settings/setting_values.h"
#include "core/audio/mp3_encoder.h"

#include <cstdint>

/// The encoder settings the user chooses, as the settings store keeps them. A new one holds
/// every declared default, so that a store that cannot be read still gives a new user's MP3.
/// The switches keep the number stored (any nonzero is on), so that saving writes back what
/// was loaded.
struct EncoderSettings {
    uint32_t bitRate = uint32_t(setting_values::kBitRate.defaultValue);  // kbit/s; the lowest with VBR
    platform::ChannelMode mode = platform::ChannelMode(setting_values::kMode.defaultValue);
    int32_t vbr = setting_values::kVbr.defaultValue;
    int32_t vbrHeader = setting_values::kVbrHeader.defaultValue;  // kept only; the header is always written
    uint32_t maxBitRate = uint32_t(setting_values::kMaxBitRate.defaultValue);
    int32_t vbrQuality = setting_values::kVbrQuality.defaultValue;  // 0 best .. 9 lowest
    int32_t crc = setting_values::kCrc.defaultValue;
    int32_t copyright = setting_values::kCopyright.defaultValue;
    int32_t original = setting_values::kOriginal.defaultValue;
    int32_t privateBit = setting_values::kPrivate.defaultValue;
    int32_t noReservoir = setting_values::kNoReservoir.defaultValue;  // nonzero: every frame stands alone
    int32_t flacLevel = setting_values::kFlacLevel.defaultValue;          // 0 fastest .. 8 smallest
    int32_t opusBitRate = setting_values::kOpusBitRate.defaultValue;      // kbit/s, VBR
    int32_t vorbisQuality = setting_values::kVorbisQuality.defaultValue;  // -1 .. 10
    int32_t outputFormat = setting_values::kOutputFormat.defaultValue;    // OutputFormatChoice
    /// Whether a source already in the target's format is encoded again rather than copied
    /// (never stored: asked for each batch).
    bool reencode = false;

    bool operator==(const EncoderSettings&) const = default;
};

/// The encoder's setup for these settings; the run adds what its source and target decide
/// (rates, channels, the Info tag). With VBR on, a maximum not above the minimum is lifted to
/// 320 kbit/s, and 32 and 320 kbit/s leave the limits to the encoder.
platform::Mp3EncoderSetup EncoderSetup(const EncoderSettings& settings);

/// What the window's encode button makes under these settings.
Conversion ChosenConversion(const EncoderSettings& settings);
