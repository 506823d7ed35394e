#include "folder_chain.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {
namespace {

constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

void RemoveFilesIn(int fd)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), ::closedir);
    if (!dir)
        return;
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir.get()))
        if (entry->d_type != DT_DIR)
            names.emplace_back(entry->d_name);
    for (const QByteArray& name : names)
        ::unlinkat(fd, name.constData(), 0);
}

}  // namespace

QStringList MakeFolderChain(const QString& root, int levels, const std::vector<int>& filesAt,
                            const QStringList& names)
{
    QDir().mkpath(root);
    QStringList made;
    int fd = ::open(QFile::encodeName(root).constData(), kFolder);
    QString path = root;
    for (int level = 1; level <= levels && fd >= 0; ++level) {
        ::mkdirat(fd, "d", 0700);
        const int next = ::openat(fd, "d", kFolder);
        ::close(fd);
        fd = next;
        path += QStringLiteral("/d");
        if (fd < 0 || std::find(filesAt.begin(), filesAt.end(), level) == filesAt.end())
            continue;
        for (const QString& name : names) {
            const int file =
                ::openat(fd, QFile::encodeName(name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (file >= 0 && ::close(file) == 0)
                made << path + QLatin1Char('/') + name;
        }
    }
    if (fd >= 0)
        ::close(fd);
    return made;
}

void RemoveFolderChain(const QString& root)
{
    int fd = ::open(QFile::encodeName(root).constData(), kFolder);
    int depth = 0;
    for (int next; fd >= 0 && (next = ::openat(fd, "d", kFolder | O_NOFOLLOW)) >= 0; ++depth) {
        ::close(fd);
        fd = next;
    }
    for (; fd >= 0 && depth > 0; --depth) {
        RemoveFilesIn(fd);
        const int up = ::openat(fd, "..", kFolder);
        ::close(fd);
        fd = up;
        if (fd >= 0)
            ::unlinkat(fd, "d", AT_REMOVEDIR);
    }
    if (fd >= 0)
        ::close(fd);
    QDir(root).removeRecursively();
}

}  // namespace test
