#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace platform {

// The encoder's configuration record in its LAME form: 331 bytes, byte-packed, little-endian.
// The settings store fills the ten user settings; an encoding run fills the rest.

constexpr uint32_t BE_CONFIG_LAME = 256;

#pragma pack(push, 1)
struct BE_CONFIG {
    uint32_t dwConfig;
    uint32_t dwStructVersion;
    uint32_t dwStructSize;
    uint32_t dwSampleRate;
    uint32_t dwReSampleRate;  // 0: the encoder chooses
    int32_t nMode;            // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    uint32_t dwBitrate;       // kbit/s; the lowest with VBR on
    uint32_t dwMaxBitrate;
    int32_t nPreset;
    uint32_t dwMpegVersion;
    uint32_t dwPsyModel;
    uint32_t dwEmphasis;
    int32_t bPrivate;
    int32_t bCRC;
    int32_t bCopyright;
    int32_t bOriginal;
    int32_t bWriteVBRHeader;
    int32_t bEnableVBR;
    int32_t nVBRQuality;  // 0 highest .. 9 lowest
    uint32_t dwVbrAbr_bps;
    int32_t nVbrMethod;
    int32_t bNoRes;  // 1: bit reservoir off
    int32_t bStrictIso;
    uint16_t nQuality;  // 0: the encoder's default
    uint8_t btReserved[237];
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "BE_CONFIG is a little-endian record");
static_assert(sizeof(BE_CONFIG) == 331);
static_assert(offsetof(BE_CONFIG, dwSampleRate) == 12);
static_assert(offsetof(BE_CONFIG, dwReSampleRate) == 16);
static_assert(offsetof(BE_CONFIG, nMode) == 20);
static_assert(offsetof(BE_CONFIG, dwBitrate) == 24);
static_assert(offsetof(BE_CONFIG, dwMaxBitrate) == 28);
static_assert(offsetof(BE_CONFIG, bPrivate) == 48);
static_assert(offsetof(BE_CONFIG, bCRC) == 52);
static_assert(offsetof(BE_CONFIG, bCopyright) == 56);
static_assert(offsetof(BE_CONFIG, bOriginal) == 60);
static_assert(offsetof(BE_CONFIG, bWriteVBRHeader) == 64);
static_assert(offsetof(BE_CONFIG, bEnableVBR) == 68);
static_assert(offsetof(BE_CONFIG, nVBRQuality) == 72);
static_assert(offsetof(BE_CONFIG, bNoRes) == 84);
static_assert(offsetof(BE_CONFIG, nQuality) == 92);

}  // namespace platform
