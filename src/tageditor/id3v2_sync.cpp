#include "id3v2_sync.h"

#include "taglib_text.h"

#include "platform/output_file.h"

#include <QFile>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

namespace {

constexpr qint64 kCopyBlockBytes = 1 << 16;

// Only the first frame with this id counts; without one the result is empty.
QString FrameText(const TagLib::ID3v2::Tag& tag, const char* id)
{
    const TagLib::ID3v2::FrameList frames = tag.frameList(id);
    return frames.isEmpty() ? QString() : ToQString(frames.front()->toString()).trimmed();
}

// Replaces a text frame; an empty text removes it.
void SetTextFrame(TagLib::ID3v2::Tag& tag, const char* id, const QString& text)
{
    // Removing first keeps a second frame with the same id from surviving the change.
    tag.removeFrames(id);
    if (text.isEmpty())
        return;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);  // the tag owns it
    frame->setText(ToTagString(text));
    tag.addFrame(frame);
}

bool Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Copies the file into out, which is open on a temporary beside it.
bool CopyInto(const QString& path, platform::OutputFile& out, QString* error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(error, in.errorString());
    QByteArray block(kCopyBlockBytes, Qt::Uninitialized);
    for (qint64 n; (n = in.read(block.data(), block.size())) != 0;) {
        if (n < 0)
            return Fail(error, in.errorString());
        if (!out.Write(block.constData(), n))
            return Fail(error, out.ErrorText());
    }
    return true;
}

// Writes the changes into the ID3v2 tag of the file at path, in the tag's own version.
bool ApplyChanges(const QString& path, const ID3V2Changes& changes, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isValid() || !file.hasID3v2Tag() || file.readOnly())
        return Fail(error, QStringLiteral("The file cannot be written."));
    TagLib::ID3v2::Tag& tag = *file.ID3v2Tag();
    const int version = int(tag.header()->majorVersion());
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
    if (changes.comment)
        tag.setComment(ToTagString(*changes.comment));
    if (changes.track) {
        const QString total = FrameText(tag, "TRCK").section(u'/', 1);
        SetTextFrame(tag, "TRCK",
                     *changes.track <= 0 ? QString()
                     : total.isEmpty()   ? QString::number(*changes.track)
                                         : QStringLiteral("%1/%2").arg(*changes.track).arg(total));
    }
    // Saved in the tag's own version where TagLib writes it (3 or 4); the ID3v1 tag stays.
    const auto saveAs = version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, saveAs, TagLib::File::DoNotDuplicate))
        return Fail(error, QStringLiteral("The ID3v2 tag could not be written."));
    return true;  // closed (and its buffers written) before the copy is put in place
}

}  // namespace

std::optional<ID3V2Fields> ReadID3V2(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // The false skips the audio properties, which are not used here.
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isValid() || !file.hasID3v2Tag())
        return std::nullopt;
    // The tag belongs to file, so its values are copied out before file is destroyed.
    const TagLib::ID3v2::Tag& tag = *file.ID3v2Tag();
    ID3V2Fields fields;
    fields.version = int(tag.header()->majorVersion());
    fields.title = ToQString(tag.title()).trimmed();
    fields.artist = ToQString(tag.artist()).trimmed();
    fields.album = ToQString(tag.album()).trimmed();
    fields.albumArtist = FrameText(tag, "TPE2");
    fields.year = FrameText(tag, "TDRC");
    if (fields.year.isEmpty())
        fields.year = FrameText(tag, "TYER");
    fields.track = FrameText(tag, "TRCK");
    fields.genre = ToQString(tag.genre()).trimmed();
    fields.comment = ToQString(tag.comment()).trimmed();
    fields.pictures = int(tag.frameList("APIC").size());
    return fields;
}

// Tests presence, not content: a field cleared to an empty text is still a change.
bool ID3V2Changes::IsEmpty() const
{
    return !title && !artist && !album && !year && !comment && !genre && !track;
}

bool SyncID3V2(const QString& path, const ID3V2Changes& changes, QString* error)
{
    if (changes.IsEmpty())
        return true;
    {
        const QByteArray name = QFile::encodeName(path);
        const TagLib::MPEG::File original(name.constData(), false);
        if (!original.isOpen() || !original.isValid())
            return Fail(error, QStringLiteral("The file cannot be read as an MP3 file."));
        if (!original.hasID3v2Tag())
            return true;
    }
    // A tag that grows moves all the audio behind it: the edit is made on a copy that takes the
    // file's place only once it is complete, so a full disk or a crash never leaves a cut file.
    platform::OutputFile out;
    if (!out.Open(path))
        return Fail(error, out.ErrorText());
    if (!CopyInto(path, out, error))
        return false;
    if (!ApplyChanges(out.WritePath(), changes, error))
        return false;
    if (!out.Commit())
        return Fail(error, out.ErrorText());
    return true;
}
