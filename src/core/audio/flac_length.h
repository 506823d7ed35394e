#pragma once

#include <QString>

#include "core/base/result.h"

#include <QString>

namespace platform {

/// The playing time in seconds of a FLAC file (native or in Ogg), by a decoding pass of its own
/// to the last sample (apart from the reader a conversion uses), its MD5 checked where it states
/// one; fails, saying why, when it cannot be decoded to its end.
Result<double> DecodedFlacSeconds(const QString& path, bool ogg);

}  // namespace platform
