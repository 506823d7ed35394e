/*
 * Puts ReplayGain values into ID3v2 tags, either in memory or in the tag at the front of an output
 * that is still open. The first path hands TagLib a tag's bytes as if they were a file, swaps its
 * TXXX frames and renders it again at a chosen size. The second reads the tag already in the
 * output, sends it through the first with that same size, and writes the result back from offset
 * 0. As the size stays fixed, the bytes behind the tag keep their place.
 */
#include "core/tags/replay_gain_tags.h"

#include "core/tags/id3v2_render.h"

#include <QFile>
#include <QScopeGuard>

#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tbytevectorstream.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <array>

namespace {

constexpr qint64 kHeaderBytes = 10;
// The size in a tag header leaves out the header's own ten bytes, so the largest whole tag is
// 268435455 + 10 = 268435465 bytes.
constexpr qint64 kMaxTagBytes = (qint64(1) << 28) - 1 + kHeaderBytes;  // a 28-bit synchsafe size

// Gain and peak rows point at the same optional, so a given track or album value replaces both of
// its frames together.
struct Field {
    const char* description;
    std::optional<ReplayGainValue> ReplayGainTags::*value;
    bool gain;  // else the peak
};
constexpr std::array<Field, 4> kFields = {{
    {"REPLAYGAIN_TRACK_GAIN", &ReplayGainTags::track, true},
    {"REPLAYGAIN_TRACK_PEAK", &ReplayGainTags::track, false},
    {"REPLAYGAIN_ALBUM_GAIN", &ReplayGainTags::album, true},
    {"REPLAYGAIN_ALBUM_PEAK", &ReplayGainTags::album, false},
}};

TagLib::ID3v2::UserTextIdentificationFrame* UserText(TagLib::ID3v2::Frame* frame)
{
    return dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
}

bool IsReplayGain(const TagLib::String& description)
{
    return description.upper().startsWith("REPLAYGAIN_");
}

// Reads bytes 6 to 9, so the header must hold all ten bytes. Each gives its low seven bits, the
// highest first: 00 00 02 01 is 2 * 128 + 1 = 257.
qint64 SynchsafeSize(const QByteArray& header)
{
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (uchar(header[i]) & 0x7F);
    return size;
}

}  // namespace

QByteArray Id3v2WithReplayGain(const QByteArray& tag, const ReplayGainTags& values, OtherReplayGain others,
                               qint64 size, Id3v2Version newVersion)
{
    const std::optional<Id3v2Version> version = tag.isEmpty() ? newVersion : PlainTagVersion(tag);
    if (!version)
        return {};
    // TagLib reads a tag only out of a file; the tag's bytes alone are one.
    TagLib::ByteVector bytes(tag.constData(), unsigned(tag.size()));
    TagLib::ByteVectorStream stream(bytes);
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    TagLib::ID3v2::Tag* id3 = file.ID3v2Tag(true);
    if (!id3)
        return {};

    // A list of its own, because removeFrame below changes the tag's list while this loop runs.
    const TagLib::ID3v2::FrameList carried = id3->frameList("TXXX");
    for (TagLib::ID3v2::Frame* frame : carried) {
        const auto* text = UserText(frame);
        if (!text || !IsReplayGain(text->description()))
            continue;
        bool replaced = others == OtherReplayGain::Drop
                        || (others == OtherReplayGain::DropTrack && text->description().upper().startsWith("REPLAYGAIN_TRACK"));
        // Whatever the mode, an old frame goes when its value is given anew, otherwise the tag
        // would hold that description twice.
        for (const Field& field : kFields)
            replaced = replaced || (values.*field.value && text->description().upper() == field.description);
        if (replaced)
            id3->removeFrame(frame);  // deletes it
    }
    for (const Field& field : kFields) {
        const std::optional<ReplayGainValue>& value = values.*field.value;
        if (!value)
            continue;
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);  // the tag owns it
        frame->setDescription(field.description);
        frame->setText(TagLib::String(
            (field.gain ? ReplayGainText(value->gain) : ReplayGainPeakText(value->peak)).toStdString()));
        id3->addFrame(frame);
    }

    const QByteArray frames = FramesOf(RenderTag(*id3, *version));
    // With size 0 and 300 bytes of frames the tag takes 10 + 300 + 1024 = 1334 bytes, and its
    // header states 1324.
    const qint64 total = size > 0 ? size : kHeaderBytes + frames.size() + kReplayGainRoom;
    if (kHeaderBytes + frames.size() > total || total > kMaxTagBytes)
        return {};
    QByteArray out = Id3v2Header(*version, total - kHeaderBytes);
    out.append(frames);
    // The zeros fill the tag up to the size its header states, so a reader that skips the tag by
    // that size lands right behind it.
    out.append(QByteArray(total - out.size(), '\0'));
    return out;
}

namespace {

// Rewrites the ID3v2 tag at the start of the open file within its own size.
Result<void> RewriteTag(QFile& file, const ReplayGainTags& values, OtherReplayGain others)
{
    const auto fails = [](QString why) { return Result<void>::Failed(std::move(why)); };
    if (!file.seek(0))
        return fails(file.errorString());
    const QByteArray header = file.read(kHeaderBytes);
    if (!PlainTagVersion(header))
        return fails(QStringLiteral("it has no ID3v2.3 or 2.4 tag this program wrote"));
    const qint64 size = kHeaderBytes + SynchsafeSize(header);
    if (!file.seek(0))
        return fails(file.errorString());
    const QByteArray old = file.read(size);
    if (old.size() != size)
        return fails(QStringLiteral("its tag is cut short"));
    const QByteArray tag = Id3v2WithReplayGain(old, values, others, size);
    // An empty result, the sign that the values could not be put in, also differs from size, so
    // nothing is written and the old tag stays.
    if (tag.size() != size)
        return fails(QStringLiteral("its tag has no room for the ReplayGain values"));
    if (!file.seek(0) || file.write(tag) != size || !file.flush())
        return fails(file.errorString());
    return Result<void>::Done();
}

}  // namespace

Result<void> WriteReplayGainInto(const platform::OutputFile& out, const ReplayGainTags& values,
                                 OtherReplayGain others)
{
    // Through a descriptor of the output's own: a temporary file that keeps a read-only
    // target's mode cannot be opened again for writing by its name.
    const int fd = out.DuplicateDescriptor();
    // Closed by us, after the QFile below lets go of it (see OutputFile::m_fd).
    const auto closeDescriptor = qScopeGuard([fd] {
        if (fd >= 0)
            ::close(fd);
    });
    QFile file;
    // DontCloseHandle leaves the descriptor to the guard above, so it is closed once.
    if (fd < 0 || !file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return Result<void>::Failed(QStringLiteral("it is no longer open"));
    Result<void> rewritten = RewriteTag(file, values, others);
    file.close();
    return rewritten;
}
