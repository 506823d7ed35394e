#pragma once

#include <QString>

#include <optional>

namespace platform {

/// The playing time in seconds of a FLAC file (native or in Ogg), by a decoding pass of its own
/// to the last sample (apart from the reader a conversion uses), its MD5 checked where it states
/// one; nothing, with the reason in error, when it cannot be decoded to its end.
std::optional<double> DecodedFlacSeconds(const QString& path, bool ogg, QString& error);

}  // namespace platform
