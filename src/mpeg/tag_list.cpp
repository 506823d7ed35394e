/*
 * Peels tags off both ends of the file, each detection seeing the bounds the previous ones left,
 * so the order of the calls decides which tags are found.
 */
#include "tag_list.h"

#include "audio_file_reader.h"
#include "mpa_exception.h"

CTagList::CTagList(CAudioFileReader& reader, uint32_t& begin, uint32_t& end)
{
    TryDetect(&CID3V1Tag::Detect, reader, true, begin, end);
    TryDetect(&CID3V2Tag::Detect, reader, true, begin, end);
    const bool lyrics = TryDetect(&CLyrics3Tag::Detect, reader, true, begin, end);
    TryDetect(&CAPETag::Detect, reader, true, begin, end);
    if (!lyrics)  // Lyrics3 may sit before an APE tag
        TryDetect(&CLyrics3Tag::Detect, reader, true, begin, end);
    TryDetect(&CID3V2Tag::Detect, reader, false, begin, end);
    TryDetect(&CAPETag::Detect, reader, false, begin, end);
}

bool CTagList::TryDetect(Detection detect, CAudioFileReader& reader, bool atEnd, uint32_t& begin,
                         uint32_t& end)
{
    try {
        std::unique_ptr<CTag> tag = detect(reader, atEnd, begin, end);
        if (!tag)
            return false;
        // The bounds move only after a detection succeeds; one that throws leaves them as they
        // were for the next.
        if (atEnd)
            end = tag->GetOffset();
        else
            begin = tag->GetOffset() + tag->GetSize();
        m_tags.push_back(std::move(tag));
        return true;
    } catch (CMPAException& e) {
        e.SetFileName(reader.FileName());
        // Lyrics3 can be probed twice at an unchanged end, giving the same text twice.
        if (const QString report = e.GetErrorText(); !m_errors.contains(report))
            m_errors << report;
        return false;
    }
}
