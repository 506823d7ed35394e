/*
 * Sorts a path into audio file, folder or refused by its length, its stat result and its name, in
 * that order, without opening it. The first test that fails supplies the reason.
 */
#include "ui/main/given_paths.h"

#include "core/audio/audio_kinds.h"
#include "core/io/file.h"
#include "core/tags/cue_sheet.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

GivenPath ExamineGivenPath(const QString& path)
{
    // Refused before anything walks it: some of Qt's path handling is far from linear, and a
    // peer may send megabytes.
    if (platform::PathTooLong(path))
        return {GivenPath::kRefused, platform::PathTooLongReason()};
    struct stat status {};
    // stat follows symbolic links, so a link to a folder counts as a folder, and a dangling link
    // is refused with the system's error text.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {GivenPath::kRefused, QString::fromLocal8Bit(std::strerror(errno))};
    if (S_ISDIR(status.st_mode))
        return {GivenPath::kFolder, {}};
    // Tested before the name, so that a FIFO called song.mp3 is refused too.
    if (const QString kind = platform::FileKindOf(status.st_mode); !kind.isEmpty())
        return {GivenPath::kRefused, QStringLiteral("not a regular file but %1").arg(kind)};
    if (!platform::IsAudioName(path) && !IsCueSheetName(path))
        return {GivenPath::kRefused, QStringLiteral("not an audio file (WAV, MP3, FLAC, AIFF, Ogg, Opus) or CUE sheet")};
    return {GivenPath::kAudioFile, {}};
}
