#pragma once

#include <QString>

// Paths the window is given from outside (the command line, another instance, a drop, the Add
// dialogs), examined with stat alone: opening a FIFO blocks until a writer comes, and the UI
// thread must never wait for that.

#include "core/io/file.h"  // platform::SpecialFileKind, for the files of this folder

/// Where a given path goes: an audio file (or a CUE sheet, as its tracks) becomes entries, a
/// folder brings the audio files below it, anything else is refused with a reason.
struct GivenPath {
    enum Kind { kAudioFile, kFolder, kRefused };
    Kind kind;
    QString reason;  // why it is refused
};
GivenPath ExamineGivenPath(const QString& path);
