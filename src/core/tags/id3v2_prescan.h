#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <optional>

/// An ID3v2 tag read before TagLib parses it. TagLib inflates a compressed frame whole, however
/// far it inflates (a 1 MB file whose one frame inflated to 1 GiB took 6 GB), and reads a tag
/// whole, however large its header says it is. The scan walks the frames as TagLib does and
/// measures what each compressed one inflates to, without keeping it.
namespace id3v2_prescan {

/// A compressed frame that inflates past this is dropped.
constexpr int64_t kMaxInflatedFrameBytes = 16 * 1024 * 1024;
/// A tag larger than this, or whose compressed frames together inflate past it, is dropped
/// (the whole tag, or the frames that would take it past).
constexpr int64_t kMaxTagBytes = 64 * 1024 * 1024;

/// What becomes of one tag.
struct Verdict {
    enum class Action { Keep, Replace, Drop };
    Action action = Action::Keep;
    QByteArray replacement;  // Replace: a tag as long as the one scanned, without the frames dropped
    QStringList dropped;     // what was dropped and why, in the user's words
};

/// The whole size of the ID3v2 tag whose first 10 bytes are header (header, body and footer);
/// nothing when they are no ID3v2 header.
std::optional<int64_t> TagSize(const QByteArray& header);

/// The verdict on a whole tag, header first; a tag cut short is scanned as far as it goes.
Verdict Scan(const QByteArray& tag);

/// How many bytes the zlib stream inflates to, counted up to limit + 1 (more is not looked at).
int64_t InflatedSize(const char* data, int64_t size, int64_t limit);

}  // namespace id3v2_prescan
