#pragma once

#include "core/base/result.h"
#include "core/io/output_file.h"
#include "core/tags/cue_sheet.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/// A source whose run succeeded, and its target as the run left it.
struct ConvertedSource {
    QString source;  // a track's album image
    QString target;
    std::optional<platform::FileIdentity> written;
    /// The target check the worker made (CheckTarget); nothing when it made none, and then
    /// deleting makes it.
    std::optional<Result<void>> targetCheck;
    /// The source as its run found it before reading it; nothing when no one looked, and then
    /// it is kept, since no one can say it is unchanged.
    std::optional<platform::FileIdentity> read = std::nullopt;
    /// Why the source ends before it says it does (CutShortDetail, empty when whole); nothing
    /// when the worker did not look, and then deleting looks.
    std::optional<QString> cutShort = std::nullopt;
    /// Set when only this track of the album image source was converted.
    std::shared_ptr<const CueTrack> track = nullptr;
    uint64_t entry = 0;  // the list's id of its entry (EntryId)
};
/// Where a converted source goes: to the Trash, kept where there is none; or deleted for good,
/// which only an explicit request of the command line asks for.
enum class OriginalRemoval { ToTrash, Permanently };
/// What became of a converted source.
struct RemovalResult {
    bool gone = false;
    /// Why it stays, when it does: "no Trash on /media/x", or that its output did not check out.
    QString keptBecause;
    bool noTrash = false;  // it stays only because no Trash can take it
    /// The reason in a few words, for a line on all the sources kept ("cut short"); empty when
    /// the log tells it (a Trash-less place is told by keptBecause).
    QString summary = {};
    QString source = {};  // the original: the file itself, or the album image of tracks
};
/// Moves a converted source to the user's Trash (or deletes it, when asked to), but only while
/// it is whole (CutShortDetail) and still the file its run read, its target is still the file
/// its run wrote, and the target passed its check (CheckTarget); logs why it keeps one.
RemovalResult DeleteConvertedSource(const ConvertedSource& converted,
                                    OriginalRemoval how = OriginalRemoval::ToTrash);
/// As DeleteConvertedSource for an album image, whose tracks' runs are these (each converted
/// record of one image): it goes only when every track of its sheet was converted, and each of
/// their targets is still the file its run wrote and checks out.
RemovalResult DeleteConvertedImage(const std::vector<const ConvertedSource*>& tracks,
                                   OriginalRemoval how = OriginalRemoval::ToTrash);
/// One line on the sources a batch kept instead of removing ("kept 1 original: no Trash on
/// /media/x; kept 2 originals: cut short"), grouped by their summaries in the order first met,
/// those the log tells last; empty when none was kept.
QString KeptOriginalsText(const std::vector<RemovalResult>& results);
