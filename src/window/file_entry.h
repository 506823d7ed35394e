#pragma once

#include <QString>

// The texts of a list entry.

/// The file's size as "%.2f MB"; "0.00 MB" when it cannot be read.
QString SizeText(const QString& path);
/// The playing time as "%.2d:%.2d" by the name's last three letters: an MP3's estimate
/// ("--:--" when it cannot be estimated; the log says why), a WAV's length ("0:00" when it
/// cannot be read), nothing for any other name.
QString TimeText(const QString& path);
/// A WAV file's playing time as "%.2d:%.2d", or "0:00" when it cannot be read.
QString GetWavLengthText(const QString& path);
