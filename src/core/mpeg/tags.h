#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class AudioFileReader;

/// A metadata tag before or after the audio frames.
class MpegTag {
public:
    virtual ~MpegTag() = default;

    uint32_t GetOffset() const { return m_offset; }
    uint32_t GetSize() const { return m_size; }
    float GetVersion() const { return m_version; }
    const QString& GetName() const { return m_name; }

protected:
    MpegTag(AudioFileReader& reader, QString name, uint32_t offset = 0, uint32_t size = 0)
        : m_reader(&reader), m_offset(offset), m_size(size), m_name(std::move(name))
    {
    }
    void SetVersionParts(uint8_t major, uint8_t minor = 0, uint8_t release = 0);

    AudioFileReader* m_reader;  // not owned
    uint32_t m_offset;
    uint32_t m_size;
    float m_version = 0;
    QString m_name;
};

// Each Detect looks at the end of [begin, end) when atEnd is set, else at its start, and returns
// the tag found or null. ID3v1 and Lyrics3 live at the end only. Reader errors and a corrupt
// Lyrics3 tag (MpaException) pass to the caller.

class Id3v1Tag : public MpegTag {
public:
    static std::unique_ptr<MpegTag> Detect(AudioFileReader& reader, bool atEnd, uint32_t begin, uint32_t end);

private:
    using MpegTag::MpegTag;
};

class Id3v2Tag : public MpegTag {
public:
    static std::unique_ptr<MpegTag> Detect(AudioFileReader& reader, bool atEnd, uint32_t begin, uint32_t end);

    bool Unsynchronisation() const { return m_unsynchronisation; }
    bool ExtendedHeader() const { return m_extendedHeader; }
    bool Experimental() const { return m_experimental; }
    bool FooterPresent() const { return m_footer; }

private:
    using MpegTag::MpegTag;
    bool m_unsynchronisation = false;
    bool m_extendedHeader = false;
    bool m_experimental = false;
    bool m_footer = false;
};

class ApeTag : public MpegTag {
public:
    static std::unique_ptr<MpegTag> Detect(AudioFileReader& reader, bool atEnd, uint32_t begin, uint32_t end);

    uint32_t ItemCount() const { return m_itemCount; }
    bool HasHeader() const { return m_hasHeader; }
    bool Flag30() const { return m_flag30; }

private:
    using MpegTag::MpegTag;
    uint32_t m_itemCount = 0;
    bool m_hasHeader = false;
    bool m_flag30 = false;
};

class Lyrics3Tag : public MpegTag {
public:
    static std::unique_ptr<MpegTag> Detect(AudioFileReader& reader, bool atEnd, uint32_t begin, uint32_t end);

private:
    using MpegTag::MpegTag;
};
