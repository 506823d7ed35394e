#include "core/tags/tag_writer.h"

#include "core/mpeg/stream_start.h"
#include "core/mpeg/id3v2_header.h"
#include "core/io/output_file.h"
#include "core/io/source_type.h"

#include <QFile>

#include <algorithm>

#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <unistd.h>

namespace {

constexpr qint64 kTagBytes = 128;
constexpr qint64 kCopyBlockBytes = 1 << 16;

Result<void> Fail(const QString& reason)
{
    return Result<void>::Failed(reason);
}

// The ID3v2 tag at the file's start with the changes made, as bytes.
struct RenderedTag {
    QByteArray bytes;
    qint64 room = 0;  // the bytes the old tag takes, header and padding included
    TagLib::ID3v2::Version version = TagLib::ID3v2::v4;
    bool fits = false;  // the bytes are exactly room long
};

void PutSyncSafe(char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((value >> (7 * (3 - i))) & 0x7f);
}

// Nothing when the file has no ID3v2 tag in front (then none is written); false in *ok when it
// cannot be read as an MP3 file.
std::optional<RenderedTag> RenderChanged(const QString& path, const QByteArray& head, const ID3V2Changes& changes,
                                         bool* ok)
{
    *ok = true;
    if (changes.IsEmpty())
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isOpen() || !file.isValid()) {
        *ok = false;
        return std::nullopt;
    }
    if (!file.hasID3v2Tag())
        return std::nullopt;
    TagLib::ID3v2::Tag& tag = *file.ID3v2Tag();
    RenderedTag rendered;
    const int major = int(tag.header()->majorVersion());
    // Saved in the tag's own version where TagLib writes it (3 or 4).
    rendered.version = major == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    rendered.room = qint64(tag.header()->completeTagSize());  // before render(), which changes it
    ApplyID3V2Changes(tag, changes);
    const TagLib::ByteVector bytes = tag.render(rendered.version);
    rendered.bytes = QByteArray(bytes.data(), qsizetype(bytes.size()));
    // In place only over a tag that starts the file, in the version it had, without a footer
    // (which forbids padding).
    const bool inFront = qint64(platform::LeadingId3v2TagLength(head)) == rendered.room;
    const bool footer = (uint8_t(rendered.bytes.at(5)) & 0x10) != 0;
    if (inFront && (major == 3 || major == 4) && !footer && rendered.bytes.size() <= rendered.room) {
        // The space the tag gave up stays as padding.
        PutSyncSafe(rendered.bytes.data() + 6, uint32_t(rendered.room - 10));
        rendered.bytes.append(QByteArray(rendered.room - rendered.bytes.size(), '\0'));
        rendered.fits = true;
    }
    return rendered;
}

bool WriteAt(QFile& file, qint64 position, const QByteArray& bytes)
{
    return file.seek(position) && file.write(bytes) == bytes.size();
}

// Both tags over their old bytes; the ID3v1 tag first, since only its append can need new room.
// On a failure what was written is taken back.
Result<void> WriteInPlace(QFile& file, qint64 size, bool tagged, const QByteArray& oldTail, const QByteArray& v1,
                  const std::optional<RenderedTag>& v2)
{
    const qint64 v1At = tagged ? size - kTagBytes : size;
    const auto restoreV1 = [&] {
        if (tagged)
            WriteAt(file, v1At, oldTail);
        else
            file.resize(size);
    };
    if (!WriteAt(file, v1At, v1)) {
        const QString reason = file.errorString();
        restoreV1();
        return Fail(reason);
    }
    if (v2) {
        if (!file.seek(0))
            return Fail(file.errorString());
        const QByteArray old = file.read(v2->bytes.size());
        if (old.size() != v2->bytes.size() || !WriteAt(file, 0, v2->bytes)) {
            const QString reason = file.errorString();
            WriteAt(file, 0, old);
            restoreV1();
            return Fail(reason);
        }
    }
    if (::fsync(file.handle()) != 0)
        return Fail(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

Result<void> CopyInto(QFile& in, platform::OutputFile& out)
{
    if (!in.seek(0))
        return Fail(in.errorString());
    QByteArray block(kCopyBlockBytes, Qt::Uninitialized);
    for (qint64 n; (n = in.read(block.data(), block.size())) != 0;) {
        if (n < 0)
            return Fail(in.errorString());
        if (!out.Write(block.constData(), n))
            return Fail(out.ErrorText());
    }
    return {};
}

// Whether the copy at copyPath holds in's audio (what follows its ID3v2 tag, up to its ID3v1
// tag) byte for byte after its own ID3v2 tag, and then an ID3v1 tag.
bool HoldsTheSameAudio(QFile& in, qint64 size, bool tagged, const QString& copyPath)
{
    QFile copy(copyPath);
    if (!copy.open(QIODevice::ReadOnly) || !in.seek(0))
        return false;
    const qint64 from = platform::LeadingId3v2TagLength(in.read(10));
    const qint64 copyFrom = platform::LeadingId3v2TagLength(copy.read(10));
    const qint64 audio = size - from - (tagged ? kTagBytes : 0);
    if (audio < 0 || copy.size() != copyFrom + audio + kTagBytes || !in.seek(from) || !copy.seek(copyFrom))
        return false;
    for (qint64 left = audio; left > 0;) {
        const qint64 n = std::min(left, kCopyBlockBytes);
        const QByteArray a = in.read(n);
        if (a.size() != n || copy.read(n) != a)
            return false;
        left -= n;
    }
    return true;
}

// The file's copy takes both tags and then its place.
Result<void> WriteCopy(QFile& in, qint64 size, bool tagged, const QByteArray& v1, const RenderedTag& v2,
               const ID3V2Changes& changes)
{
    platform::OutputFile out;
    if (!out.Open(in.fileName()))
        return Fail(out.ErrorText());
    if (Result<void> copied = CopyInto(in, out); !copied)
        return copied;
    if (!out.WriteAt(tagged ? size - kTagBytes : size, v1.constData(), v1.size()))
        return Fail(out.ErrorText());
    {
        const QByteArray name = QFile::encodeName(out.WritePath());
        TagLib::MPEG::File copy(name.constData(), false);
        if (!copy.isValid() || !copy.hasID3v2Tag() || copy.readOnly())
            return Fail(QStringLiteral("The file cannot be written."));
        ApplyID3V2Changes(*copy.ID3v2Tag(), changes);
        // Only the ID3v2 tag is saved; the ID3v1 tag just written stays.
        if (!copy.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, v2.version,
                       TagLib::File::DoNotDuplicate))
            return Fail(QStringLiteral("The ID3v2 tag could not be written."));
    }  // closed, its buffers written, before the copy is put in place
    // The tag library does not say when a write fails (a full disk): the copy is read back before
    // it takes the place of the user's file.
    if (!HoldsTheSameAudio(in, size, tagged, out.WritePath()))
        return Fail(QStringLiteral("The file could not be written whole (is the disk full?)."));
    if (!out.Commit())
        return Fail(out.ErrorText());
    return {};
}

}  // namespace

Result<void> HoldsMpegAudio(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(file.errorString());
    if (!stream_start::AudioStart(file)) {
        const platform::SourceType kind = platform::KindOf(path);
        const QString what = kind != platform::SourceType::Mp3 && kind != platform::SourceType::Unknown
                                 ? QStringLiteral("it is %1 file").arg(platform::IndefiniteName(kind, path))
                                 : QStringLiteral("no MPEG audio found in it");
        return Fail(QStringLiteral("not an MP3 file (%1); only MP3 files carry ID3v1 tags, so it is "
                                          "left as it is")
                               .arg(what));
    }
    return {};
}

Result<void> WriteTags(const QString& path, const TagEdit& edit, Id3v1Fields& fields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return Fail(file.errorString());
    const qint64 size = file.size();
    if (size < kTagBytes)
        return Fail(QStringLiteral("The file is shorter than 128 bytes."));
    const QByteArray head = file.read(10);
    if (!file.seek(size - kTagBytes))
        return Fail(file.errorString());
    const QByteArray oldTail = file.read(kTagBytes);
    if (oldTail.size() != kTagBytes)
        return Fail(file.errorString());
    const bool tagged = oldTail.startsWith("TAG");
    PutTexts(fields, edit.texts, edit.genre);
    const QByteArray v1 = TagBlock(fields);

    bool readable = true;
    const std::optional<RenderedTag> v2 = RenderChanged(path, head, edit.id3v2, &readable);
    if (!readable)
        return Fail(QStringLiteral("The file cannot be read as an MP3 file."));
    if (v2 && !v2->fits)
        return WriteCopy(file, size, tagged, v1, *v2, edit.id3v2);
    return WriteInPlace(file, size, tagged, oldTail, v1, v2);
}

Result<void> WriteID3V1(Id3v1Fields& fields, const QString& path, const ID3V1Texts& texts, int genre)
{
    return WriteTags(path, TagEdit{texts, genre, {}}, fields);
}
