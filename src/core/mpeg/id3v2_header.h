#pragma once

#include <QByteArray>

#include <cstdint>

/// The length of an ID3v2 tag, read one way wherever the program looks for the start of what a
/// tag hides: MPEG audio, FLAC, and the tag editor's check of the tag it writes over.
namespace platform {

/// The bytes an ID3v2 tag takes, header and footer included, from its 10-byte header or footer
/// (the marker is the caller's to check). The size field is read 7 bits a byte with each byte's
/// high bit ignored: a tag whose size bytes are not sync-safe then ends no later than any reading
/// of them would put it, and the search for what follows steps over the rest of the tag.
uint32_t Id3v2TagLength(const uint8_t* header);

/// The length of the ID3v2 tag a file begins with, 0 for none; head holds the file's first bytes.
uint32_t LeadingId3v2TagLength(const QByteArray& head);

}  // namespace platform
