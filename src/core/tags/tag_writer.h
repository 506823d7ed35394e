#pragma once

#include "core/tags/id3v1.h"
#include "core/tags/id3v2_sync.h"
#include "core/base/result.h"

#include <QString>

/// Whether the file holds MPEG audio, whatever its name: tags are written into nothing else (an
/// ID3v1 tag appended to a FLAC file breaks it). The reason when it does not or cannot be read.
Result<void> HoldsMpegAudio(const QString& path);

/// An edit of an MP3's tags: the ID3v1 texts and genre byte, and the fields to bring into its
/// ID3v2 tag where it has one.
struct TagEdit {
    ID3V1Texts texts;
    int genre = kNoGenre;
    ID3V2Changes id3v2;
};

/// Writes the edit into both tags, or into neither: a failure (a full disk) leaves the file as
/// it was. Where the ID3v2 tag's room holds the changed tag, both are written in place, so the
/// file stays the same file (its hard links, owner and other names); a tag that outgrows its
/// room moves the audio, which is done in a copy that replaces the file only once complete.
/// fields receives the ID3v1 tag as written. The reason when the file cannot be read or written
/// or is shorter than 128 bytes.
Result<void> WriteTags(const QString& path, const TagEdit& edit, Id3v1Fields& fields);

/// Writes the texts and the genre byte (as PutTexts) over the file's ID3v1 tag, or appends a new
/// tag; the ID3v2 tag is left alone. As WriteTags otherwise.
Result<void> WriteID3V1(Id3v1Fields& fields, const QString& path, const ID3V1Texts& texts, int genre);
