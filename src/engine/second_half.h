#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class QFile;
struct SplitPlan;

/// The second half of a long MP3's decode, run on a thread of its own while the caller decodes
/// the first half (see stream_split.h for where the halves meet and why they meet exactly).
/// Its samples go straight into the caller's output file, at their place after the first half's.
/// The caller checks the first frames after the seam against its own decode before it takes
/// the second half; a second half that fails or disagrees is dropped, and the caller decodes on
/// alone, so the result never depends on whether the split worked.
class SecondHalf {
public:
    /// PCM bytes after the seam that both halves decode, for the caller's check: 16 frames (the
    /// streams split are MPEG-1 Layer III, 1,152 samples a frame).
    static constexpr qsizetype kCheckedBytes = 16 * 1152 * 4;

    /// Whether a second half is worth its thread: a regular file (a pipe or FIFO could not
    /// be opened twice), long enough.
    static bool Worthwhile(const QString& source, qint64 audioStart, qint64 fileSize);

    /// source: the MP3, its stream starting at audioStart; writePath: the output file the
    /// caller writes, whose samples begin at dataOffset. cancel: the run's own flag, or null.
    SecondHalf(const QString& source, qint64 audioStart, qint64 fileSize, const QString& writePath,
               qint64 dataOffset, const std::atomic_bool* cancel);
    /// Stops the thread and waits for it.
    ~SecondHalf();
    SecondHalf(const SecondHalf&) = delete;
    SecondHalf& operator=(const SecondHalf&) = delete;

    /// Where the second half begins, in PCM bytes of the whole output, once it is known; the
    /// caller must not yet have decoded that far. Nothing while it is sought.
    std::optional<uint64_t> Seam();
    /// The caller has come too close to the middle without a seam and goes on alone. False when
    /// a seam was set just before: the caller takes it after all.
    bool Decline();
    /// The caller's read position past which it declines (a quarter megabyte before the middle).
    qint64 DeclinePoint() const { return m_declinePoint; }
    /// Source bytes this half has read so far, for the progress shown.
    qint64 BytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }

    /// Waits until this half is done (or failed, or the run was cancelled), calling tick about
    /// ten times a second meanwhile.
    void Wait(const std::function<void()>& tick);
    /// After Wait: whether the half decoded to the end of the stream.
    bool Succeeded() const { return m_succeeded; }
    /// After Wait: the first kCheckedBytes PCM bytes after the seam.
    const QByteArray& CheckedBytes() const { return m_checked; }
    /// After Wait: PCM bytes written from the seam on.
    uint64_t PcmBytes() const { return m_pcmBytes; }

private:
    void Run();
    bool Decode(QFile& in, const SplitPlan& plan);
    bool Stopped() const;

    const QString m_source;
    const qint64 m_audioStart;
    const qint64 m_fileSize;
    const QString m_writePath;
    const qint64 m_dataOffset;
    const qint64 m_declinePoint;
    const std::atomic_bool* const m_cancel;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<uint64_t> m_seam;
    bool m_declined = false;
    bool m_done = false;
    std::atomic_bool m_stop = false;
    std::atomic<qint64> m_bytesRead = 0;

    // Written by the thread before m_done is set, read by the caller after Wait.
    bool m_succeeded = false;
    QByteArray m_checked;
    uint64_t m_pcmBytes = 0;

    std::thread m_thread;  // last: starts once everything it reads is made
};
