#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The kinds of audio file the program takes, by their names' extensions (in any case): MP3s,
// read by the MPEG decoder, and the uncompressed and lossless or Ogg sources libsndfile reads.

/// ".mp3".
bool IsMp3Name(const QString& path);
/// ".wav", ".flac", ".aif", ".aiff", ".aifc", ".ogg", ".oga" or ".opus": a source of the encoder.
bool IsPcmSourceName(const QString& path);
/// Either of the two.
bool IsAudioName(const QString& path);

/// A file dialog's filter of a kind: "FLAC Files (*.flac *.FLAC)".
struct AudioFilter {
    int stored;  // the number the Add dialog remembers it by
    QString text;
};
/// The Add dialog's filters: all kinds together first, then one per kind, then CUE sheets.
QList<AudioFilter> AudioFilters();

}  // namespace platform
