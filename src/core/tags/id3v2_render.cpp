// ID3v2 tags written as 2.3 or 2.4, through TagLib.
#include "core/tags/id3v2_render.h"

#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>

#include <array>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kHeaderBytes = 10;

// Text frames of 2.4 that 2.3 has not (TagLib leaves them out of a 2.3 tag), and the property
// each one carries, which a TXXX frame then holds.
constexpr std::array<std::pair<const char*, const char*>, 4> kNotIn23{{
    {"TMOO", "MOOD"},
    {"TPRO", "PRODUCEDNOTICE"},
    {"TDRL", "RELEASEDATE"},
    {"TDTG", "TAGGINGDATE"},
}};

TagLib::String Joined(const TagLib::StringList& values)
{
    return values.toString("/");
}

}  // namespace

std::optional<Id3v2Version> Id3v2VersionFrom(int number)
{
    if (number == 3)
        return Id3v2Version::V23;
    if (number == 4)
        return Id3v2Version::V24;
    return std::nullopt;
}

void FitToVersion(TagLib::ID3v2::Tag& tag, Id3v2Version version)
{
    if (version != Id3v2Version::V23)
        return;
    using TagLib::ID3v2::TextIdentificationFrame;
    using TagLib::ID3v2::UserTextIdentificationFrame;
    // The frames as they are now, frames being replaced on the way. Not a TagLib list: a copy of
    // one shares the tag's own, which deletes its frames with it.
    const TagLib::ID3v2::FrameList& list = tag.frameList();
    const std::vector<TagLib::ID3v2::Frame*> frames(list.begin(), list.end());
    for (TagLib::ID3v2::Frame* frame : frames) {
        if (auto* user = dynamic_cast<UserTextIdentificationFrame*>(frame)) {
            TagLib::StringList values = user->fieldList();
            values.erase(values.begin());  // the description
            if (values.size() > 1)
                user->setText(Joined(values));
            continue;
        }
        auto* text = dynamic_cast<TextIdentificationFrame*>(frame);
        if (!text)
            continue;
        const TagLib::ByteVector id = text->frameID();
        bool moved = false;
        for (const auto& [frameId, property] : kNotIn23) {
            if (id != TagLib::ByteVector(frameId))
                continue;
            auto* user = new UserTextIdentificationFrame(TagLib::String::UTF16);  // the tag owns it
            user->setDescription(property);
            user->setText(Joined(text->fieldList()));
            tag.removeFrame(text);  // deletes it
            tag.addFrame(user);
            moved = true;
            break;
        }
        // Paired lists (TIPL, TMCL) become 2.3's IPLS in TagLib's own hands.
        if (!moved && text->fieldList().size() > 1 && id != "TIPL" && id != "TMCL")
            text->setText(Joined(text->fieldList()));
    }
}

QByteArray RenderTag(TagLib::ID3v2::Tag& tag, Id3v2Version version)
{
    FitToVersion(tag, version);
    const TagLib::ByteVector bytes =
        tag.render(version == Id3v2Version::V23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::optional<Id3v2Version> PlainTagVersion(const QByteArray& header)
{
    if (header.size() < kHeaderBytes || !header.startsWith("ID3") || header[5] != 0)
        return std::nullopt;
    return Id3v2VersionFrom(header[3]);
}

QByteArray FramesOf(const QByteArray& renderedTag)
{
    const std::optional<Id3v2Version> version = PlainTagVersion(renderedTag);
    if (!version)
        return {};
    qint64 body = 0;
    for (int i = 6; i < 10; ++i)
        body = (body << 7) | (uchar(renderedTag[i]) & 0x7F);
    const qint64 end = std::min<qint64>(kHeaderBytes + body, renderedTag.size());
    // Frame after frame until the padding (a zero byte where an identifier would start).
    qint64 at = kHeaderBytes;
    while (at + kHeaderBytes <= end && renderedTag[at] != 0) {
        qint64 size = 0;
        for (int i = 4; i < 8; ++i)
            size = *version == Id3v2Version::V24 ? (size << 7) | (uchar(renderedTag[at + i]) & 0x7F)
                                                 : (size << 8) | uchar(renderedTag[at + i]);
        if (at + kHeaderBytes + size > end)
            break;
        at += kHeaderBytes + size;
    }
    return renderedTag.mid(kHeaderBytes, at - kHeaderBytes);
}

QByteArray Id3v2Header(Id3v2Version version, qint64 bodySize)
{
    QByteArray out("ID3", 3);
    out.append(char(version == Id3v2Version::V23 ? 3 : 4)).append('\0').append('\0');
    for (int shift = 21; shift >= 0; shift -= 7)
        out.append(char((bodySize >> shift) & 0x7F));
    return out;
}
