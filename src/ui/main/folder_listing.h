#pragma once

#include "core/batch/folder_sources.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

/// A file a folder listing found, with its list texts (read on the listing's thread, so that
/// the UI thread never opens it).
struct ListedFile {
    QString path;
    QString size;
    QString time;
    QStringList tagErrors;
    /// An album image's tracks (of a sheet, or of the FLAC's own): listed instead of the file.
    std::vector<ListedTrack> tracks = {};
};

/// What a listing hands over at a time.
struct ListedChunk {
    std::vector<ListedFile> files;
    std::vector<SearchProblem> problems;
    /// CUE sheets that cannot be split, and why; the files they name are listed as they are.
    std::vector<SearchProblem> unsplit = {};
};

/// One folder's audio files, searched on a thread of its own and handed to the thread that made
/// this object in chunks, in path order; or the files given one by one, read there in their
/// order, so that the window never opens a file (a FIFO a sheet names, a stalled mount). The
/// thread waits while a few chunks are not yet taken, so that a million-file folder never piles
/// up in memory faster than the list takes it. Everything but the counts belongs to the thread
/// that made it.
class FolderListing : public QObject {
    Q_OBJECT
public:
    /// Lists root's audio files, never those of outputDir (an earlier batch's outputs).
    FolderListing(const QString& root, const QString& outputDir, QObject* parent = nullptr);
    /// Reads the list texts of files given one by one (each found a regular audio file or CUE
    /// sheet by stat): a sheet that cannot be used comes as a problem, and after a Cancel each
    /// file not read comes as one too.
    explicit FolderListing(std::vector<QString> files, QObject* parent = nullptr);
    /// Cancels a listing still running and waits for its thread, which stops at its next entry.
    ~FolderListing() override;

    void Start();
    /// Stops the listing at its next entry; Finished follows.
    void Cancel();
    /// The folder listed; empty for files given one by one.
    const QString& Root() const { return m_root; }
    bool OfGivenFiles() const { return m_root.isEmpty(); }
    /// How many files were given one by one.
    int64_t FilesGiven() const { return int64_t(m_files.size()); }
    int64_t FoldersSeen() const { return m_counts.folders.load(); }
    int64_t FilesFound() const { return m_counts.files.load(); }
    /// The oldest chunk not yet taken, if any.
    std::optional<ListedChunk> TakeChunk();

Q_SIGNALS:
    /// A chunk came, to take with TakeChunk (one signal for each).
    void ChunkReady();
    /// The thread is through (and the last chunks are ready); cancelled says whether Cancel stopped it.
    void Finished(bool cancelled);

private:
    void Run();
    void ReadGivenFiles(ListedChunk& chunk, const std::function<void()>& handIfFull);
    /// On the listing's thread: hands a chunk over, waiting while too many are not taken.
    void Hand(ListedChunk chunk);

    const QString m_root;
    const QString m_outputDir;
    const std::vector<QString> m_files;
    std::atomic_bool m_cancel{false};
    platform::WalkCounts m_counts;
    std::mutex m_mutex;
    std::condition_variable m_taken;
    std::deque<ListedChunk> m_chunks;  // guarded by m_mutex
    std::thread m_thread;
};
