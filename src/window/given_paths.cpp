#include "given_paths.h"

#include "platform/audio_kinds.h"
#include "platform/file.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>

namespace {

// A name the system cannot take anyway is refused before anything walks it: some of Qt's path
// handling is far from linear, and a peer may send megabytes.
bool TooLong(const QString& path)
{
    return path.size() >= PATH_MAX || QFile::encodeName(path).size() >= PATH_MAX;
}

}  // namespace

GivenPath ExamineGivenPath(const QString& path)
{
    if (TooLong(path))
        return {GivenPath::kRefused, QStringLiteral("the name is longer than the system allows (%1 bytes)")
                                         .arg(QLocale::system().toString(PATH_MAX - 1))};
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {GivenPath::kRefused, QString::fromLocal8Bit(std::strerror(errno))};
    if (S_ISDIR(status.st_mode))
        return {GivenPath::kFolder, {}};
    if (const QString kind = platform::FileKindOf(status.st_mode); !kind.isEmpty())
        return {GivenPath::kRefused, QStringLiteral("not a regular file but %1").arg(kind)};
    if (!platform::IsAudioName(path))
        return {GivenPath::kRefused, QStringLiteral("not an audio file (WAV, MP3, FLAC, AIFF, Ogg, Opus)")};
    return {GivenPath::kAudioFile, {}};
}
