#pragma once

#include <QString>

namespace platform {

/// What a file holds, by its first bytes.
enum class SourceType {
    Mp3,  // MPEG audio, after an ID3v2 tag or none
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

/// What the first bytes say, Unknown when they name no kind we know (an MP3 may begin with junk
/// the MPEG scan passes over: its content alone does not always tell).
SourceType SniffSourceType(const QString& path);

/// What a file is: its content decides, and only where that says nothing its name. Every command
/// and the window ask this one rule; it opens the file, so the window calls it only where the
/// file is opened anyway or off the UI thread.
SourceType KindOf(const QString& path);

/// The kind a file's name claims by its extension (in any case); Unknown for any other name.
SourceType KindByName(const QString& path);

/// Whether a kind is one the encoder takes as its source (everything read but MP3).
bool IsPcmSourceType(SourceType type);

/// The kind's name with its article, as read aloud: "an MP3", "a WAV", "an Ogg Vorbis".
QString IndefiniteName(SourceType type, const QString& path);

/// "x.mp3 is a WAV file" when the name claims one kind and the content is another; else empty.
QString NameLie(const QString& path, SourceType kind);

/// The kind a message names: "FLAC", "Ogg FLAC", "Ogg Vorbis", "Opus", "Speex", "AIFF", "WAV";
/// an unknown file is named by its extension ("MP3" for .mp3, "WAV" when that says nothing).
QString SourceTypeName(SourceType type, const QString& path);

/// A source as a message names it: "the FLAC file x.flac"; a file whose content is none of the
/// kinds known is named by its path alone, never by the kind its extension claims.
QString SourceNamed(SourceType type, const QString& path);

}  // namespace platform
