#pragma once

#include <QString>

#include <vector>

/// Something a run (or the naming of its target) wants the user to know though the file
/// converted: a change to the audio (resampled, mixed down, shorter than its header says) is a
/// note; what went other than asked (a naming field without a value) is a warning. The command
/// line prints them on standard error, the window in the row's tooltip.
struct RunNote {
    enum class Kind { Note, Warning };
    Kind kind = Kind::Note;
    QString text;  // in the user's words, without the file's name: "mixed down to stereo from 4 channels"

    bool operator==(const RunNote&) const = default;
};
using RunNotes = std::vector<RunNote>;

/// The notes one a line, each warning as "Warning: …", for a tooltip.
QString RunNotesText(const RunNotes& notes);
