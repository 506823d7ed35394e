/*
 * Lists audio files on a worker thread and passes them in chunks to the thread that owns the
 * object. Run fills a chunk from the folder walk or from the given files, Hand queues it under
 * m_mutex and posts ChunkReady, and the owner calls TakeChunk, which frees a place and wakes a
 * waiting worker. Cancel sets a flag that both the walk and the wait observe, and Finished is
 * posted last in either case.
 */
#include "ui/main/folder_listing.h"

#include "core/batch/listed_tracks.h"
#include "ui/main/file_entry.h"

#include <QMetaObject>

namespace {

constexpr size_t kFilesPerChunk = 256;
constexpr size_t kChunksWaiting = 4;  // at most this many not yet taken: memory stays flat

}  // namespace

FolderListing::FolderListing(const QString& root, const QString& outputDir, QObject* parent)
    : QObject(parent), m_root(root), m_outputDir(outputDir)
{
}

FolderListing::FolderListing(std::vector<QString> files, QObject* parent)
    : QObject(parent), m_files(std::move(files))
{
}

FolderListing::~FolderListing()
{
    // Cancel has to come before the join: a worker waiting in Hand for a free place would
    // otherwise never wake, as nobody takes chunks any more.
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void FolderListing::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void FolderListing::Cancel()
{
    {
        // The flag is atomic, yet it is set under the mutex: otherwise it could change between the
        // worker's test of the wait condition and its going to sleep, and the notification would
        // be lost.
        std::lock_guard lock(m_mutex);
        m_cancel = true;
    }
    m_taken.notify_all();
}

std::optional<ListedChunk> FolderListing::TakeChunk()
{
    std::optional<ListedChunk> taken;
    {
        std::lock_guard lock(m_mutex);
        if (m_chunks.empty())
            return taken;
        taken = std::move(m_chunks.front());
        m_chunks.pop_front();
    }
    m_taken.notify_all();
    return taken;
}

void FolderListing::Hand(ListedChunk chunk)
{
    {
        std::unique_lock lock(m_mutex);
        // After a cancel the limit no longer holds, so the remaining chunks are still queued and
        // their problems still reach the owner.
        m_taken.wait(lock, [this] { return m_cancel || m_chunks.size() < kChunksWaiting; });
        m_chunks.push_back(std::move(chunk));
    }
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT ChunkReady(); }, Qt::QueuedConnection);
}

void FolderListing::Run()
{
    ListedChunk chunk;
    const auto handIfFull = [&] {
        // All three lists count together: 200 files, 50 problems and 6 unsplit sheets make 256,
        // and the chunk goes out. The exchange leaves an empty one to fill.
        if (chunk.files.size() + chunk.problems.size() + chunk.unsplit.size() >= kFilesPerChunk)
            Hand(std::exchange(chunk, {}));
    };
    const auto add = [&](auto& list, auto item) {
        list.push_back(std::move(item));
        handIfFull();
    };
    if (OfGivenFiles())
        ReadGivenFiles(chunk, handIfFull);
    else
        WalkFolderSources({m_root, ConvertTo::Auto, m_outputDir, false, &m_cancel, &m_counts},
                          {[&](FolderSource source) {
                               ListedFile file{std::move(source.found.path), {}, {}, {}, std::move(source.tracks)};
                               if (file.tracks.empty()) {
                                   file.size = SizeText(file.path);
                                   file.time = TimeText(file.path, &file.tagErrors);
                               }
                               add(chunk.files, std::move(file));
                           },
                           [&](SearchProblem problem) { add(chunk.problems, std::move(problem)); },
                           [&](SearchProblem sheet) { add(chunk.unsplit, std::move(sheet)); }});
    // The remainder below a full chunk: 600 plain files go out as 256, 256 and 88.
    if (!chunk.files.empty() || !chunk.problems.empty() || !chunk.unsplit.empty())
        Hand(std::move(chunk));
    const bool cancelled = m_cancel;
    // Queued after the last ChunkReady, so the chunks are all there when it arrives.
    QMetaObject::invokeMethod(
        this, [this, cancelled] { Q_EMIT Finished(cancelled); }, Qt::QueuedConnection);
}

void FolderListing::ReadGivenFiles(ListedChunk& chunk, const std::function<void()>& handIfFull)
{
    for (const QString& path : m_files) {
        if (m_cancel) {
            chunk.problems.push_back({path, QStringLiteral("not listed, the listing was cancelled")});
            handIfFull();
            continue;
        }
        ListedFile file{path, {}, {}, {}};
        // Three outcomes: no value means an ordinary file, a failed result a sheet that cannot be
        // used, and a good result the tracks to list instead of the file.
        if (auto tracks = ListedTracksOf(path)) {
            if (!*tracks) {
                chunk.problems.push_back({path, tracks->Reason()});  // a sheet that cannot be used
                handIfFull();
                continue;
            }
            file.tracks = std::move(**tracks);
        } else {
            file.size = SizeText(path);
            file.time = TimeText(path, &file.tagErrors);
        }
        ++m_counts.files;
        chunk.files.push_back(std::move(file));
        handIfFull();
    }
}
