#include "core/io/private_folder.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

Result<void> CheckPrivateFolder(const QString& path)
{
    const auto fails = [](QString why) { return Result<void>::Failed(std::move(why)); };
    struct stat status {};
    // lstat: a link is refused as it stands, whatever it points to.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return fails(QStringLiteral("%1: %2").arg(path, SystemText(errno)));
    if (S_ISLNK(status.st_mode))
        return fails(QStringLiteral("%1 is a link, not a folder of this user's own").arg(path));
    if (!S_ISDIR(status.st_mode))
        return fails(QStringLiteral("%1 is not a folder").arg(path));
    if (status.st_uid != ::getuid())
        return fails(QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(status.st_uid));
    if ((status.st_mode & 07777) != 0700)
        return fails(QStringLiteral("%1 is open to other users (mode %2, not 0700)")
                         .arg(path)
                         .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return Result<void>::Done();
}

Result<void> MakePrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0) {
        // The umask can only take bits away; a folder we just made is safe to give its mode.
        ::chmod(name.constData(), 0700);
    } else if (errno != EEXIST) {
        return Result<void>::Failed(QStringLiteral("%1 cannot be made: %2").arg(path, SystemText(errno)));
    }
    // One that existed is checked as it is: whoever made it open may have planted something.
    return CheckPrivateFolder(path);
}

}  // namespace platform
