/*
 * Reads an MP3's ID3v2 tag into plain fields, and carries changed fields back into a tag the
 * caller holds. Reading opens the file just for the call and returns copied texts; applying
 * changes works on the tag in memory and saves nothing.
 */
#include "core/tags/id3v2_sync.h"

#include "core/tags/taglib_text.h"

#include <QFile>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

namespace {

QString FrameText(const TagLib::ID3v2::Tag& tag, const char* id)
{
    const TagLib::ID3v2::FrameList frames = tag.frameList(id);
    return frames.isEmpty() ? QString() : ToQString(frames.front()->toString()).trimmed();
}

// Replaces a text frame; an empty text removes it.
void SetTextFrame(TagLib::ID3v2::Tag& tag, const char* id, const QString& text)
{
    // The old frames go first because addFrame appends: a frame left in place would stay in front,
    // where FrameText reads it.
    tag.removeFrames(id);
    if (text.isEmpty())
        return;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);  // the tag owns it
    frame->setText(ToTagString(text));
    tag.addFrame(frame);
}

}  // namespace

std::optional<ID3V2Fields> ReadID3V2(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // The false skips the audio properties, which nothing here needs.
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isValid() || !file.hasID3v2Tag())
        return std::nullopt;
    const TagLib::ID3v2::Tag& tag = *file.ID3v2Tag();
    ID3V2Fields fields;
    fields.version = int(tag.header()->majorVersion());
    fields.title = ToQString(tag.title()).trimmed();
    fields.artist = ToQString(tag.artist()).trimmed();
    fields.album = ToQString(tag.album()).trimmed();
    fields.albumArtist = FrameText(tag, "TPE2");
    fields.year = FrameText(tag, "TDRC");
    // TYER counts only when TDRC is missing or blank after trimming.
    if (fields.year.isEmpty())
        fields.year = FrameText(tag, "TYER");
    fields.track = FrameText(tag, "TRCK");
    fields.genre = ToQString(tag.genre()).trimmed();
    fields.comment = ToQString(tag.comment()).trimmed();
    fields.pictures = int(tag.frameList("APIC").size());
    return fields;
}

void ApplyID3V2Changes(TagLib::ID3v2::Tag& tag, const ID3V2Changes& changes)
{
    if (changes.title)
        SetTextFrame(tag, "TIT2", *changes.title);
    if (changes.artist)
        SetTextFrame(tag, "TPE1", *changes.artist);
    if (changes.album)
        SetTextFrame(tag, "TALB", *changes.album);
    if (changes.year) {
        tag.removeFrames("TYER");  // an older tag's year; TagLib writes TDRC in the version saved
        SetTextFrame(tag, "TDRC", *changes.year);
    }
    if (changes.genre)
        SetTextFrame(tag, "TCON", *changes.genre);
    // A COMM frame holds a language and a description besides its text, so SetTextFrame, which
    // builds plain text frames, does not fit here.
    if (changes.comment)
        tag.setComment(ToTagString(*changes.comment));
    if (changes.track) {
        // Read before SetTextFrame removes the frame. With "3/12" stored, track 5 gives "5/12";
        // with "3" there is no total and it gives "5". A track of 0 or less removes the whole
        // frame, total included.
        const QString total = FrameText(tag, "TRCK").section(u'/', 1);
        SetTextFrame(tag, "TRCK",
                     *changes.track <= 0 ? QString()
                     : total.isEmpty()   ? QString::number(*changes.track)
                                         : QStringLiteral("%1/%2").arg(*changes.track).arg(total));
    }
}

bool ID3V2Changes::IsEmpty() const
{
    // Tests presence, not content: an empty text or a track of 0 is still a change, namely a
    // removal.
    return !title && !artist && !album && !year && !comment && !genre && !track;
}
