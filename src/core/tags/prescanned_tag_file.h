#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <taglib/tiostream.h>

#include <vector>

/// A file as TagLib is to read it: every ID3v2 tag where TagLib would parse one (at the start
/// of an MP3 or FLAC file or before an MP3's first frame, in a WAV or AIFF file's "id3 " or
/// "ID3 " chunk) is scanned first (id3v2_prescan), and TagLib sees it without the frames that
/// would inflate past the limits, or sees zeros where a tag too large was. Read-only; writes
/// are refused. Owned by whoever opens a TagLib file on it, and must outlive that file.
class PrescannedTagFile : public TagLib::IOStream {
public:
    explicit PrescannedTagFile(const QString& path);

    /// What was dropped: "a compressed TXXX frame that inflates past 16 MiB", ….
    const QStringList& Dropped() const { return m_dropped; }

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_file.isOpen(); }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return long(m_pos); }
    long length() override { return long(m_size); }
    void truncate(long) override {}

private:
    // Bytes TagLib sees in place of the file's: a cleaned tag, or zeros where bytes is empty.
    struct Patch {
        qint64 offset = 0;
        qint64 length = 0;
        QByteArray bytes;
    };
    // Where a tag may start, and how far zeros may stand for it when it is dropped whole.
    struct Place {
        qint64 offset = 0;
        qint64 hideUntil = 0;
    };
    void Prescan(const Place& place);
    std::vector<Place> TagPlaces();

    QFile m_file;
    QByteArray m_name;
    qint64 m_size = 0;
    qint64 m_pos = 0;
    std::vector<Patch> m_patches;
    QStringList m_dropped;
};
