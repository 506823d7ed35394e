#pragma once

#include "core/convert/run_notes.h"
#include "core/io/output_file.h"
#include "core/tags/cue_sheet.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

/// An entry's identity in its list: never reused while the list lives, whatever is added,
/// removed or converted around it. 0 is no entry.
using EntryId = quint64;

/// Where an entry stands with the batches that touched it.
enum class EntryStatus {
    Listed,      // no batch took it yet
    Queued,      // waiting for a worker in the running batch
    Converting,  // a worker converts it (percent says how far)
    Converted,   // its run succeeded
    Failed,      // its run failed (reason says why)
    Skipped,     // the batch left it (reason says why)
    Stopped,     // the batch was cancelled before its run ended
};

/// One file of a list: what it is and what became of it.
struct BatchEntry {
    EntryId id = 0;
    QString source;  // the path as the user gave it; a track's "SHEET (track N)" (TrackListedAs)
    /// Set when the entry is a track of an album image: its run converts only that part of
    /// track->file, named and tagged from the sheet.
    std::shared_ptr<const CueTrack> track;
    /// The folder it was found in when a folder was added; empty when added on its own. A batch
    /// into an output folder keeps the tree below this folder.
    QString root;
    EntryStatus status = EntryStatus::Listed;
    int percent = -1;  // 0 to 100 while converting, else -1
    QString reason;    // why it failed or was skipped
    QString target;    // what its last run wrote (or would have)
    RunNotes notes;    // what its last run wants the user to know besides (a change to the audio)
    /// Why the source of a converted entry stays after the batch removed the others; empty
    /// when none was removed or it went.
    QString keptBecause;
    /// The target as its run left it, so that the source is removed only while the output is
    /// still the file its run wrote.
    std::optional<platform::FileIdentity> written;
};
