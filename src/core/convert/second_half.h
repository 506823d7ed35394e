#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QFile;
struct SplitPlan;

/// The second half of a long MP3's decode, run on a thread of its own while the caller decodes
/// the first half (see stream_split.h for where the halves meet and why they meet exactly).
/// Its samples go straight into the caller's output file, at their place after the first half's;
/// the caller writes nothing from the seam on until both halves are through. Then it compares
/// the frames after the seam that both decoded: a second half that failed or disagrees is
/// dropped and the caller decodes on alone, so the result never depends on whether, or how fast,
/// the split worked.
class SecondHalf {
public:
    /// PCM bytes after the seam that both halves decode, for the caller's check: 16 frames (the
    /// streams split are MPEG-1 Layer III, 1,152 samples a frame).
    static constexpr qsizetype kCheckedBytes = 16 * 1152 * 4;

    /// Whether a second half is worth its thread: a regular file (a pipe or FIFO could not
    /// be opened twice), long enough.
    static bool Worthwhile(const QString& source, qint64 audioStart, qint64 fileSize);

    /// source: the MP3, its stream starting at audioStart. writeFd: a descriptor of the output
    /// file of its own (it is closed here), whose samples begin at dataOffset. cancel: the
    /// run's own flag, or null. The cut is looked for here, on the caller's thread; the half is
    /// decoded on a thread from there on. Throws std::system_error when no thread can be started.
    SecondHalf(const QString& source, qint64 audioStart, qint64 fileSize, int writeFd, qint64 dataOffset,
               const std::atomic_bool* cancel);
    /// Stops the thread and waits for it: nothing is written after this.
    ~SecondHalf();
    SecondHalf(const SecondHalf&) = delete;
    SecondHalf& operator=(const SecondHalf&) = delete;

    /// Where the second half begins, in PCM bytes of the whole output; nothing when the stream
    /// has no cut (then no thread runs).
    std::optional<uint64_t> Seam() const { return m_seam; }
    /// Source bytes this half has read so far, for the progress shown.
    qint64 BytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }

    /// Waits until this half is through (or failed, or the run was cancelled); tick is called
    /// about ten times a second meanwhile. Whether it decoded to the end of the stream.
    bool AwaitEnd(const std::function<void()>& tick);
    /// After AwaitEnd returned true: the first kCheckedBytes PCM bytes after the seam, and the
    /// PCM bytes written from the seam on.
    const QByteArray& CheckedBytes() const { return m_checked; }
    uint64_t PcmBytes() const { return m_pcmBytes; }

private:
    void Run();
    bool Decode();
    bool Write(const char* data, qint64 size, qint64 at);
    bool Stopped() const;

    struct Descriptor {
        int fd;
        ~Descriptor();
    };

    const qint64 m_fileSize;
    const Descriptor m_out;
    const qint64 m_dataOffset;
    const std::atomic_bool* const m_cancel;
    std::unique_ptr<QFile> m_in;  // read by the thread once it runs
    std::unique_ptr<SplitPlan> m_plan;
    std::optional<uint64_t> m_seam;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_succeeded = false;
    std::atomic_bool m_stop = false;
    std::atomic<qint64> m_bytesRead = 0;

    // Written by the thread only, until m_done.
    QByteArray m_checked;
    uint64_t m_pcmBytes = 0;

    std::thread m_thread;  // last: starts once everything it reads is made
};
