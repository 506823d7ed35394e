#pragma once

#include <QString>

#include <optional>

/// What a run makes of its source: an MP3, FLAC, Opus or Ogg Vorbis file from any source the
/// encoder reads (WAV, FLAC, AIFF, Ogg, Opus), or a WAV (an MP3 decoded, or any other source).
enum class Conversion { ToMp3, ToWav, ToFlac, ToOpus, ToOgg };

/// ".mp3", ".wav", ".flac", ".opus" or ".ogg".
QString TargetExtension(Conversion conversion);
/// "MP3", "WAV", "FLAC", "Opus" or "Ogg Vorbis", as messages and the window name the format.
QString FormatName(Conversion conversion);
/// The conversion named on the command line ("mp3", "flac", "opus", "ogg", "wav").
std::optional<Conversion> ConversionNamed(const QString& name);
