/*
 * Peels tags off both ends of a file by running the detectors in turn, each on the range the
 * earlier finds left, so begin and end close in on the audio and the order of the probes matters.
 */
#include "core/mpeg/tag_list.h"

#include "core/mpeg/audio_file_reader.h"
#include "core/mpeg/mpa_exception.h"

MpegTagList::MpegTagList(AudioFileReader& reader, uint32_t& begin, uint32_t& end)
{
    // ID3v1 is tested at exactly 128 bytes before end, so it comes before any probe that moves
    // end.
    TryDetect(&Id3v1Tag::Detect, reader, true, begin, end);
    TryDetect(&Id3v2Tag::Detect, reader, true, begin, end);
    const bool lyrics = TryDetect(&Lyrics3Tag::Detect, reader, true, begin, end);
    TryDetect(&ApeTag::Detect, reader, true, begin, end);
    if (!lyrics)  // Lyrics3 may sit before an APE tag
        TryDetect(&Lyrics3Tag::Detect, reader, true, begin, end);
    TryDetect(&Id3v2Tag::Detect, reader, false, begin, end);
    TryDetect(&ApeTag::Detect, reader, false, begin, end);
}

bool MpegTagList::TryDetect(Detection detect, AudioFileReader& reader, bool atEnd, uint32_t& begin,
                         uint32_t& end)
{
    try {
        std::unique_ptr<MpegTag> tag = detect(reader, atEnd, begin, end);
        if (!tag)
            return false;
        if (atEnd)
            end = tag->GetOffset();
        else
            begin = tag->GetOffset() + tag->GetSize();
        m_tags.push_back(std::move(tag));
        return true;
    } catch (MpaException& e) {
        // A failed probe leaves begin and end as they were, so the next one sees the same range.
        e.SetFileName(reader.FileName());
        if (const QString report = e.GetErrorText(); !m_errors.contains(report))
            m_errors << report;
        return false;
    }
}
