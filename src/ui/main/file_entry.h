#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The texts of a list entry.

/// The file's size as "%.2f MB"; "0.00 MB" when it cannot be read.
QString SizeText(const QString& path);
/// A size in bytes as "%.2f MB".
QString BytesText(int64_t bytes);
/// A playing time as "%.2d:%.2d" (minutes and seconds).
QString SecondsText(int64_t seconds);
/// The playing time as "%.2d:%.2d" by the name's last three letters: an MP3's estimate
/// ("--:--" when it cannot be estimated; the log says why), a WAV's length ("0:00" when it
/// cannot be read), nothing for any other name. A FIFO or device is never opened: "--:--".
/// tagErrors, when given, gains the analysis' reports of an MP3's tags that could not be read.
QString TimeText(const QString& path, QStringList* tagErrors = nullptr);
/// A WAV file's playing time as "%.2d:%.2d", or "0:00" when it cannot be read.
QString PlayingTimeText(const QString& path);
/// The lines an entry's tooltip adds below its path: the size in bytes, the playing time, and
/// the audio's rate, channels and bit rate (CBR, VBR or ABR for an MP3); what cannot be read is
/// left out.
QString EntryDetails(const QString& path);
