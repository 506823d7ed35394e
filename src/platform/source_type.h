#pragma once

#include <QString>

namespace platform {

/// What a source file holds, by its first bytes.
enum class SourceType {
    Wav,
    Aiff,
    Flac,
    OggFlac,
    OggVorbis,
    Opus,
    Speex,     // in Ogg; not read
    OtherOgg,  // an Ogg stream of another codec (or video); not read
    Unknown,
};

SourceType SniffSourceType(const QString& path);

/// The kind a message names: "FLAC", "Ogg FLAC", "Ogg Vorbis", "Opus", "Speex", "AIFF", "WAV";
/// an unknown file is named by its extension ("MP3" for .mp3, "WAV" when that says nothing).
QString SourceTypeName(SourceType type, const QString& path);

}  // namespace platform
