// Our own Trash, not QFile::moveToTrash: Qt 6.4's moves a file into "files/" below the current
// folder when no Trash can be made, and reports success.
#include "core/io/trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::optional<dev_t> DeviceOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_dev;
}

// A Trash folder of ours: a real folder (no link) that we own, with its files/ and info/
// folders; made when missing. One at the top of a shared file system must also be closed to
// others, or they could read or plant what we trash.
bool UsableTrash(const QString& trash, bool shared)
{
    const QByteArray name = QFile::encodeName(trash);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (shared && (st.st_mode & 077) != 0))
        return false;
    for (const char* sub : {"/files", "/info"}) {
        const QByteArray subName = name + sub;
        if (::mkdir(subName.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(subName.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

struct TrashFolder {
    QString path;
    QString topDir;  // set for a file system's own Trash: the info file's paths are relative to it
};

// The Trash a file goes to, made when it is missing; nothing when none can be.
std::optional<TrashFolder> TrashFor(const QString& file, dev_t device, QString& where)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString home = QDir(data).filePath(QStringLiteral("Trash"));
    // The home Trash serves its own file system; its folder may not exist yet.
    QString existing = home;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    if (!data.isEmpty() && DeviceOf(existing) == device) {
        where = home;
        QDir().mkpath(data);
        if (UsableTrash(home, false))
            return TrashFolder{home, {}};
        return std::nullopt;
    }
    const QString top = QStorageInfo(QFileInfo(file).absolutePath()).rootPath();
    where = top;
    if (top.isEmpty())
        return std::nullopt;
    const QString uid = QString::number(::getuid());
    const QString shared = QDir(top).filePath(QStringLiteral(".Trash"));
    struct stat st {};
    // An administrator's shared .Trash counts only as a sticky folder, never through a link.
    if (::lstat(QFile::encodeName(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & S_ISVTX) != 0) {
        const QString mine = QDir(shared).filePath(uid);
        if (UsableTrash(mine, true) && DeviceOf(mine) == device)
            return TrashFolder{mine, top};
    }
    const QString own = QDir(top).filePath(QStringLiteral(".Trash-") + uid);
    if (UsableTrash(own, true) && DeviceOf(own) == device)
        return TrashFolder{own, top};
    return std::nullopt;
}

}  // namespace

Result<Trashed> MoveToTrash(const QString& path)
{
    const auto fails = [](QString why) { return Result<Trashed>::Failed(std::move(why)); };
    const QString file = QFileInfo(path).absoluteFilePath();
    const std::optional<dev_t> device = DeviceOf(file);
    if (!device)
        return fails(QString::fromLocal8Bit(std::strerror(errno)));
    QString where;
    const std::optional<TrashFolder> trash = TrashFor(file, *device, where);
    if (!trash)
        return Trashed{false, where};
    // The information file is made first, under a name no other one has (O_EXCL).
    const QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString unique = name;
    QFile info;
    for (int n = 2;; ++n) {
        info.setFileName(trash->path + QStringLiteral("/info/") + unique + QStringLiteral(".trashinfo"));
        if (!info.exists() && !QFileInfo::exists(trash->path + QStringLiteral("/files/") + unique)) {
            if (info.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                break;
            if (!info.exists())  // not taken by another one trashing a file of that name
                return fails(info.errorString());
        }
        if (n > 10000)
            return fails(QStringLiteral("the Trash %1 holds too many files of that name").arg(trash->path));
        unique = dot > 0 ? QStringLiteral("%1.%2%3").arg(name.left(dot)).arg(n).arg(name.mid(dot))
                         : QStringLiteral("%1.%2").arg(name).arg(n);
    }
    const QString shown = trash->topDir.isEmpty() ? file : QDir(trash->topDir).relativeFilePath(file);
    info.write("[Trash Info]\nPath=" + QUrl::toPercentEncoding(shown, "/") + "\nDeletionDate="
               + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n");
    if (!info.flush()) {
        const QString why = info.errorString();
        info.remove();
        return fails(why);
    }
    info.close();
    const QByteArray from = QFile::encodeName(file);
    const QByteArray to = QFile::encodeName(trash->path + QStringLiteral("/files/") + unique);
    int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL && !QFileInfo::exists(QFile::decodeName(to)))
        moved = ::rename(from.constData(), to.constData());  // a file system without the flag
    if (moved != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));  // before the removal sets errno
        info.remove();
        return fails(why);
    }
    return Trashed{true, trash->path};
}

}  // namespace platform
