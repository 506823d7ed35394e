#pragma once

#include <QString>

namespace platform {

// Whether a file ends where its own container says it does. A file cut short (a copy broken off,
// a download not finished) still decodes to its last sample, so only its header or its pages
// can tell; such a file is converted, but it is no original to delete.

/// For a WAV file (RIFF, RIFX, RF64) or an AIFF/AIFC file: what its sound data chunk declares
/// against what the file holds ("its data chunk declares 5292000 bytes, the file holds
/// 1999956"); empty when it holds them all, declares no size (a stream's placeholder) or is
/// neither kind.
QString ChunkShortfall(const QString& path);

/// For an Ogg file: that it ends without its last page ("it ends without its last Ogg page", or
/// in the middle of a page); empty when its last page closes the stream or it is no Ogg file.
QString OggShortfall(const QString& path);

}  // namespace platform
