#pragma once

#include "core/mpeg/tags.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class AudioFileReader;

/// The tags at both ends of a file, found in a fixed order; narrows [begin, end) to the audio.
class MpegTagList {
public:
    using Detection = std::unique_ptr<MpegTag> (*)(AudioFileReader&, bool, uint32_t, uint32_t);

    MpegTagList(AudioFileReader& reader, uint32_t& begin, uint32_t& end);

    /// The tag at index, or null past the last one.
    const MpegTag* GetAt(size_t index) const { return index < m_tags.size() ? m_tags[index].get() : nullptr; }
    size_t Count() const { return m_tags.size(); }

    /// The reports of the detections that failed, each naming the file, in the order met; the
    /// scan went on as if those tags were absent. Whoever asked for the analysis decides whether
    /// and how the user sees them.
    const QStringList& Errors() const { return m_errors; }

    /// Runs one detection; a found tag moves end (at the end) or begin (at the start) and joins
    /// the list. An analysis error counts as no tag and joins Errors(), once however often the
    /// same place is probed.
    bool TryDetect(Detection detect, AudioFileReader& reader, bool atEnd, uint32_t& begin, uint32_t& end);

private:
    std::vector<std::unique_ptr<MpegTag>> m_tags;
    QStringList m_errors;
};
