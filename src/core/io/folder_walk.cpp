/*
 * Walks a folder tree depth first, handing the wanted regular files to one callback and what it
 * cannot use to another. Walker keeps a stack of levels from the root down to the current folder:
 * Read fills a level with sorted entries, Run takes them one by one, Descend pushes a level and
 * Ascend pops it. The path, the stack and the current descriptor must move together, as they
 * describe the same folder. Only the root and the current folder stay open between steps, so depth
 * does not use up descriptors; device and inode confirm a folder that is opened again.
 */
#include "core/io/folder_walk.h"

#include "core/io/file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// One open descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(); }
    // The source is left with -1, so its destructor does not close the number that now belongs
    // here.
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    void Reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Both parts are needed: an inode number is unique only within its device.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> IdOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return FolderId{status.st_dev, status.st_ino};
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// An entry of a folder kept for its turn: its name lies in the folder's arena, a folder's with a
// '/' after it, so that sorting the names sorts the full paths below them.
struct Entry {
    uint32_t offset;
    uint32_t length;
    bool folder;
};

// A folder on the current path, with the entries still to take.
struct Level {
    QByteArray name;  // as the system spells it; empty for the root
    FolderId id;
    // The length of m_path while this folder is current; Ascend cuts the path back to it.
    qsizetype pathLength = 0;
    // The names back to back: file "b", then folder "a", gives "ba/" with entries {0, 1} and {1,
    // 2}.
    QByteArray names;
    std::vector<Entry> entries;
    // Already past a subfolder when the walk goes down into it, so coming back up resumes with the
    // entry after it.
    size_t next = 0;

    std::string_view Key(const Entry& entry) const
    {
        return {names.constData() + entry.offset, entry.length};
    }
    QByteArray Name(const Entry& entry) const
    {
        return QByteArray(names.constData() + entry.offset, entry.length - (entry.folder ? 1 : 0));
    }
};

// Keeps references to the request and the callbacks, which must outlive it.
class Walker {
public:
    Walker(const WalkRequest& request, const std::function<void(const QString&)>& found,
           const std::function<void(WalkProblem)>& problem)
        : m_request(request), m_found(found), m_problem(problem)
    {
    }

    bool Run();

private:
    bool Cancelled() const { return m_request.cancel && m_request.cancel->load(std::memory_order_relaxed); }
    bool Wanted(const QString& name) const { return !m_request.wanted || m_request.wanted(name); }
    QString Shown(const QByteArray& name) const
    {
        return EscapedName(QFile::encodeName(m_path) + '/' + name);
    }
    void Problem(const QByteArray& name, const QString& reason) const { m_problem({Shown(name), reason}); }
    bool Read(int fd, Level& level);
    bool Descend(const QByteArray& name);
    void Ascend();
    Descriptor ReopenFromRoot() const;

    const WalkRequest& m_request;
    const std::function<void(const QString&)>& m_found;
    const std::function<void(WalkProblem)>& m_problem;
    QString m_path;  // the current folder's
    std::vector<Level> m_levels;
    Descriptor m_root;
    Descriptor m_current;  // invalid when the current folder could not be found again
};

bool Walker::Run()
{
    m_path = m_request.root;
    // "/music//" becomes "/music", so that joining adds a single slash; a lone "/" is kept, as it
    // still has to be opened.
    while (m_path.size() > 1 && m_path.endsWith(QLatin1Char('/')))
        m_path.chop(1);
    // The root is the folder the user named, links followed.
    m_root = Descriptor(::open(QFile::encodeName(m_path).constData(), kFolderFlags));
    const std::optional<FolderId> rootId = m_root.Valid() ? IdOf(m_root.Get()) : std::nullopt;
    // A root that cannot be opened is a reported problem, not a cancelled walk, hence true; false
    // is kept for cancelling.
    if (!rootId) {
        m_problem({EscapedName(QFile::encodeName(m_path)), SystemText(errno)});
        return true;
    }
    if (m_path == QLatin1String("/"))
        m_path.clear();  // its entries are "/name", not "//name"
    Level root;
    root.id = *rootId;
    root.pathLength = m_path.size();
    if (!Read(m_root.Get(), root))
        return false;
    if (m_request.counts)
        ++m_request.counts->folders;
    m_levels.push_back(std::move(root));
    // A copy, because Descend replaces and closes m_current while m_root must stay open for
    // ReopenFromRoot.
    m_current = Descriptor(DuplicateDescriptor(m_root.Get()));
    while (!m_levels.empty()) {
        if (Cancelled())
            return false;
        Level& top = m_levels.back();
        // Nothing left here: back to the parent, or, at the root, to an empty stack that ends the
        // loop.
        if (top.next == top.entries.size()) {
            Ascend();
            continue;
        }
        // Copied, because Descend may push a level and so move the levels; top must not be used
        // after that call.
        const Entry entry = top.entries[top.next++];
        const QByteArray name = top.Name(entry);
        if (!entry.folder) {
            m_found(m_path + QLatin1Char('/') + QString::fromUtf8(name));
            if (m_request.counts)
                ++m_request.counts->files;
        } else if (!Descend(name)) {
            return false;
        }
    }
    return true;
}

// Fills level from the folder open at fd; false only when cancelled. A failure is reported and
// whatever was listed before it is kept, so the walk goes on. m_path must already name this
// folder, since the problems are reported under it.
bool Walker::Read(int fd, Level& level)
{
    // Opening "." gives the listing a position and a descriptor of its own, so fd stays the
    // caller's and usable for the calls below.
    const DirectoryHandle dir = OpenDirectory(fd, ".");
    if (!dir) {
        m_problem({EscapedName(QFile::encodeName(m_path)), SystemText(errno)});
        return true;
    }
    const auto add = [&level](const QByteArray& name, bool folder) {
        level.entries.push_back(
            {uint32_t(level.names.size()), uint32_t(name.size() + (folder ? 1 : 0)), folder});
        level.names += name;
        if (folder)
            level.names += '/';
    };
    for (;;) {
        if (Cancelled())
            return false;
        // readdir() returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                m_problem(
                    {EscapedName(QFile::encodeName(m_path)),
                     QStringLiteral("the folder could not be read to its end: %1").arg(SystemText(errno))});
            break;
        }
        if (entry->d_name[0] == '.')
            continue;  // hidden, and the folder itself and its parent
        const QByteArray name(entry->d_name);
        const bool utf8 = QFile::encodeName(QFile::decodeName(name)) == name;
        const QString shownName = utf8 ? QFile::decodeName(name) : EscapedName(name);
        // Turns the entry's type into the file type bits of st_mode, so the tests below work alike
        // with or without a stat.
        mode_t mode = DTTOIF(entry->d_type);
        bool link = entry->d_type == DT_LNK;
        struct stat status {};
        if (entry->d_type == DT_UNKNOWN) {  // some file systems do not say
            if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (Wanted(shownName))
                    Problem(name, SystemText(errno));
                continue;
            }
            mode = status.st_mode;
            link = S_ISLNK(mode);
        }
        if (link) {
            // Follows the link this time: a link to a regular file is kept under the link's own
            // name.
            if (::fstatat(fd, entry->d_name, &status, 0) != 0) {
                if (Wanted(shownName))
                    Problem(name, QStringLiteral("a link to nothing: %1").arg(SystemText(errno)));
                continue;
            }
            mode = status.st_mode;
            if (S_ISDIR(mode))
                continue;  // links to folders are not followed: they could lead anywhere, or round
        }
        // Folders are taken without asking Wanted, since a folder's name says nothing about the
        // files in it.
        if (S_ISDIR(mode)) {
            if (utf8)
                add(name, true);
            else
                Problem(name, QStringLiteral("a folder whose name is not UTF-8 is not searched"));
        } else if (Wanted(shownName)) {
            if (!utf8)
                Problem(name,
                        QStringLiteral("a file whose name is not UTF-8 cannot be converted; rename it"));
            else if (!S_ISREG(mode))
                Problem(name, QStringLiteral("not a regular file but %1").arg(FileKindOf(mode)));
            else
                add(name, false);
        }
    }
    // The slash counts in the order: "a.txt" comes before "a/", as '.' sorts before '/', just as
    // "a.txt" comes before "a/x" among full paths.
    std::sort(level.entries.begin(), level.entries.end(),
              [&level](const Entry& a, const Entry& b) { return level.Key(a) < level.Key(b); });
    return true;
}

// Enters a subfolder of the current one. A folder that is skipped or cannot be entered also gives
// true, with path, stack and descriptor as they were.
bool Walker::Descend(const QByteArray& name)
{
    // Only subfolders are lost in this state: the files of this folder are known by name from Read
    // and are still handed out.
    if (!m_current.Valid()) {
        Problem(name, QStringLiteral("the folder above it was moved while it was searched"));
        return true;
    }
    // The entry was a folder when listed; if a link has taken its place since, O_NOFOLLOW makes
    // the open fail instead of leading elsewhere.
    Descriptor child(::openat(m_current.Get(), name.constData(), kFolderFlags | O_NOFOLLOW));
    const std::optional<FolderId> id = child.Valid() ? IdOf(child.Get()) : std::nullopt;
    if (!id) {
        Problem(name, QStringLiteral("the folder cannot be opened: %1").arg(SystemText(errno)));
        return true;
    }
    // Compared by identity, so the folder is left out whatever path leads to it, and without a
    // problem reported.
    if (m_request.leftOut && m_request.leftOut->device == uint64_t(id->device)
        && m_request.leftOut->inode == uint64_t(id->inode))
        return true;
    // A bind mount can make a folder its own descendant.
    if (std::any_of(m_levels.begin(), m_levels.end(),
                    [&id](const Level& level) { return level.id == *id; })) {
        Problem(name, QStringLiteral("the folder contains itself (a mount), and is searched once"));
        return true;
    }
    Level level;
    level.name = name;
    level.id = *id;
    const qsizetype parentLength = m_path.size();
    // Extended before Read, which reports its problems under m_path.
    m_path += QLatin1Char('/') + QString::fromUtf8(name);
    level.pathLength = m_path.size();
    if (!Read(child.Get(), level))
        return false;
    if (m_request.counts)
        ++m_request.counts->folders;
    // m_current is still the parent here, so cutting the path back is all there is to undo.
    if (level.entries.empty()) {
        m_path.truncate(parentLength);
        return true;  // nothing to come back up from
    }
    // This closes the parent's descriptor, which is why Ascend has to open the parent again.
    m_current = std::move(child);
    m_levels.push_back(std::move(level));
    return true;
}

void Walker::Ascend()
{
    m_levels.pop_back();
    if (m_levels.empty())
        return;
    const Level& parent = m_levels.back();
    m_path.truncate(parent.pathLength);
    // Up by "..", which is the parent unless someone moved the folder meanwhile; then down again
    // from the root by name, each step checked.
    Descriptor up(m_current.Valid() ? ::openat(m_current.Get(), "..", kFolderFlags) : -1);
    const std::optional<FolderId> id = up.Valid() ? IdOf(up.Get()) : std::nullopt;
    // m_current is still the child until this line, as ".." is looked up from it. If neither way
    // finds the parent, it becomes invalid and Descend reports the subfolders left.
    m_current = id && *id == parent.id ? std::move(up) : ReopenFromRoot();
}

Descriptor Walker::ReopenFromRoot() const
{
    Descriptor fd(DuplicateDescriptor(m_root.Get()));
    // Starts at 1 because level 0 is the root itself, which has no name. The level left has been
    // popped already, so the last step is the parent.
    for (size_t i = 1; i < m_levels.size() && fd.Valid(); ++i) {
        Descriptor next(::openat(fd.Get(), m_levels[i].name.constData(), kFolderFlags | O_NOFOLLOW));
        const std::optional<FolderId> id = next.Valid() ? IdOf(next.Get()) : std::nullopt;
        // One missing or exchanged folder on the way makes fd invalid, which ends the loop and is
        // the answer.
        fd = id && *id == m_levels[i].id ? std::move(next) : Descriptor();
    }
    return fd;
}

}  // namespace

bool WalkFolder(const WalkRequest& request, const std::function<void(const QString& path)>& found,
                const std::function<void(WalkProblem problem)>& problem)
{
    return Walker(request, found, problem).Run();
}

}  // namespace platform
