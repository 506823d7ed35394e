#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Crafted MP3 bytes for the analysis tests.
namespace fixture {

// Header bytes 1 to 3 of common frames (byte 0 is FF).
constexpr uint32_t kMpeg1L3_128_Stereo = 0xFB9000;  // 417 bytes
constexpr uint32_t kMpeg1L3_128_Mono = 0xFB90C0;
constexpr uint32_t kMpeg1L3_32_Stereo = 0xFB1000;   // 104 bytes
constexpr uint32_t kMpeg1L3_192_Stereo = 0xFBB000;  // 626 bytes
constexpr uint32_t kMpeg2L3_64_Mono = 0xF380C0;     // 22050 Hz

/// One frame: the header, then zero bytes up to its length.
QByteArray Frame(uint32_t header, const QByteArray& payloadAt4 = {});
QByteArray Frames(uint32_t header, int count);
/// A synchsafe ID3v2 tag with bodySize bytes after its header (and a footer when asked).
QByteArray Id3v2(uint32_t bodySize, bool footer = false, uint8_t major = 3);
/// The 10-byte footer alone, as it ends an appended ID3v2.4 tag.
QByteArray Id3v1(uint8_t byte125 = 0, uint8_t byte126 = 0);
/// An APE tag block: header (when flagged) + items + footer; size counts items + footer.
QByteArray Ape(uint32_t version, uint32_t itemBytes, bool withHeader);
QByteArray Lyrics3v2(uint32_t contentBytes);
QByteArray Lyrics3v1(uint32_t distance);  // "LYRICSBEGIN" distance bytes before "LYRICSEND"
QByteArray Junk(int bytes);               // no byte is FF

QString Write(const QString& name, const QByteArray& bytes);

}  // namespace fixture
