#pragma once

#include <QByteArray>

#include <optional>

namespace TagLib::ID3v2 {
class Tag;
}

/// The ID3v2 versions this program writes: 2.3, which every player reads (new users get it), and
/// 2.4.
enum class Id3v2Version { V23 = 3, V24 = 4 };

/// The version a stored or given number means (3 or 4); nullopt for any other.
std::optional<Id3v2Version> Id3v2VersionFrom(int number);

/// Makes what tag holds fit version as taggers write it. For ID3v2.3, which has one value a text
/// frame, several values (two artists, two genres) are joined with "/" (in 2.4 they stay apart,
/// NUL-separated), and the frames 2.3 lacks (mood, produced notice, release and tagging time)
/// become TXXX frames under their property's name instead of being lost.
void FitToVersion(TagLib::ID3v2::Tag& tag, Id3v2Version version);

/// The tag as version writes it (FitToVersion first), header and padding included.
QByteArray RenderTag(TagLib::ID3v2::Tag& tag, Id3v2Version version);

/// The frames of a rendered tag alone: no header, no padding. Empty for bytes that are no
/// ID3v2.3 or 2.4 tag.
QByteArray FramesOf(const QByteArray& renderedTag);

/// The version of an ID3v2 tag's header, when it is 2.3 or 2.4 with no flag set (no
/// unsynchronisation, extended header or footer): a tag that can be rewritten frame by frame.
std::optional<Id3v2Version> PlainTagVersion(const QByteArray& header);

/// An ID3v2 header of version for bodySize bytes of frames and padding.
QByteArray Id3v2Header(Id3v2Version version, qint64 bodySize);
