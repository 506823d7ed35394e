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
/// Its samples go straight into the caller's output file, at their place after the first half's,
/// but only once the caller has taken the seam. The caller checks the first frames after the
/// seam against its own decode before it takes the second half; a second half that fails or
/// disagrees is dropped, and the caller decodes on alone, so the result never depends on
/// whether the split worked.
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
    /// run's own flag, or null. Throws std::system_error when no thread can be started.
    SecondHalf(const QString& source, qint64 audioStart, qint64 fileSize, int writeFd, qint64 dataOffset,
               const std::atomic_bool* cancel);
    /// Stops the thread and waits for it: nothing is written after this.
    ~SecondHalf();
    SecondHalf(const SecondHalf&) = delete;
    SecondHalf& operator=(const SecondHalf&) = delete;

    /// Where the second half begins, in PCM bytes of the whole output, once it is known.
    std::optional<uint64_t> Seam();
    /// The caller's read position (from the audio start) before which it must have an answer:
    /// a quarter megabyte before the middle, so that its decode is still short of any seam.
    qint64 AnswerPoint() const { return m_answerPoint; }
    /// Waits until the cut is found or known not to be there; tick is called about ten times a
    /// second meanwhile. Nothing means: no split.
    std::optional<uint64_t> AwaitSeam(const std::function<void()>& tick);
    /// The caller holds back what follows the seam: the second half may now write.
    void Accept();
    /// Source bytes this half has read so far, for the progress shown.
    qint64 BytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }

    /// Waits until the bytes to check are in (true) or the half ended without them (false).
    bool AwaitCheck(const std::function<void()>& tick);
    /// After AwaitCheck returned true: the first kCheckedBytes PCM bytes after the seam.
    const QByteArray& CheckedBytes() const { return m_checked; }
    /// Waits until this half is done (or failed, or the run was cancelled); whether it decoded
    /// to the end of the stream.
    bool AwaitEnd(const std::function<void()>& tick);
    /// After AwaitEnd: PCM bytes written from the seam on.
    uint64_t PcmBytes() const { return m_pcmBytes; }

private:
    void Run();
    bool FindAndDecode();
    bool Decode(QFile& in, const SplitPlan& plan);
    bool Write(const char* data, qint64 size, qint64 at);
    bool Stopped() const;
    void Await(const std::function<bool()>& ready, const std::function<void()>& tick);

    struct Descriptor {
        int fd;
        ~Descriptor();
    };

    const QString m_source;
    const qint64 m_audioStart;
    const qint64 m_fileSize;
    const Descriptor m_out;
    const qint64 m_dataOffset;
    const qint64 m_answerPoint;
    const std::atomic_bool* const m_cancel;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_answered = false;  // the cut was found, or cannot be
    std::optional<uint64_t> m_seam;
    bool m_accepted = false;
    bool m_checkReady = false;
    bool m_done = false;
    bool m_succeeded = false;
    std::atomic_bool m_stop = false;
    std::atomic<qint64> m_bytesRead = 0;

    // Written by the thread only: m_checked until m_checkReady is set, m_pcmBytes until m_done.
    QByteArray m_checked;
    uint64_t m_pcmBytes = 0;

    std::thread m_thread;  // last: starts once everything it reads is made
};
