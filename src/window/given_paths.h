#pragma once

#include <QString>

// Paths the window is given from outside (the command line, another instance, a drop, the Add
// dialogs), examined with stat alone: opening a FIFO blocks until a writer comes, and the UI
// thread must never wait for that.

/// What a path names that exists but is no regular file ("a FIFO", "a socket", "a character
/// device", "a block device", "a folder"); empty for a regular file or one that cannot be
/// reached (opening that fails at once).
QString SpecialFileKind(const QString& path);

/// Where a given path goes: an audio file becomes an entry, a folder brings the audio files
/// below it, anything else is refused with a reason.
struct GivenPath {
    enum Kind { kAudioFile, kFolder, kRefused };
    Kind kind;
    QString reason;  // why it is refused
};
GivenPath ExamineGivenPath(const QString& path);
