#pragma once

#include <QByteArray>
#include <QString>

/// The tags a converted file takes from its source, in the terms ID3v2, Vorbis comments and RIFF
/// INFO share. Read on the worker from the source; written into the target by the run.
struct CarriedTags {
    QString title;
    QString artist;
    QString album;
    QString albumArtist;
    QString date;
    QString track;  // "3" or "3/12"
    QString disc;   // likewise
    QString genre;
    QString comment;
    QByteArray cover;  // the front cover (else the first picture), as stored
    QString coverMime;

    /// Any of the text fields (the cover left out).
    bool HasText() const;
    bool IsEmpty() const;
};

/// The tags of an MP3 (ID3v2, else ID3v1), WAV (id3 chunk, else LIST/INFO), AIFF (ID3), FLAC or
/// Ogg (Vorbis comments and pictures) file; a FLAC file TagLib refuses through libFLAC. Empty
/// when it has none or cannot be read, and the log says when it cannot.
CarriedTags ReadCarriedTags(const QString& path);

/// An ID3v2.4 tag for the front of an MP3; empty for empty tags.
QByteArray Id3v2TagBytes(const CarriedTags& tags);
/// The 128-byte ID3v1.1 tag for the end of an MP3, as far as the fields hold (the tag editor's
/// own rules); empty when there is no text to put in it.
QByteArray Id3v1TagBytes(const CarriedTags& tags);
/// A "LIST"/"INFO" chunk and an "id3 " chunk (each padded to an even size) to follow a WAV
/// file's data chunk; empty for empty tags.
QByteArray WavTagChunks(const CarriedTags& tags);
