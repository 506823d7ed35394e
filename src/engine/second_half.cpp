/*
 * Decodes the later part of an MP3 file on a thread of its own and writes the PCM straight to its
 * place in the output, while the caller works on the part before it. The thread looks for a cut
 * frame and answers with the seam, the PCM offset of that frame. The caller gets it from
 * AwaitSeam(), must call Accept() before anything is written, can wait in AwaitCheck() for the
 * first bytes after the seam, and takes the result from AwaitEnd(). The flags between the two
 * threads change under m_mutex, and m_changed announces them.
 */
#include "second_half.h"

#include "engine/decode_range.h"
#include "mpeg/stream_split.h"
#include "mpeg/stream_start.h"
#include "platform/mp3_decoder.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

namespace {

constexpr qint64 kAnswerMargin = 256 * 1024;
constexpr size_t kWriteBytes = 1024 * 1024;
constexpr qint64 kWritebackChunk = 8 * 1024 * 1024;

}  // namespace

struct SplitPlan : stream_split::Split {
    uint64_t seam = 0;  // PCM bytes before the cut frame
};

// The source must be a regular file because the thread opens it by name and seeks in it, which a
// pipe would not allow.
bool SecondHalf::Worthwhile(const QString& source, qint64 audioStart, qint64 fileSize)
{
    return fileSize - audioStart >= stream_split::kLeastBytes && QFileInfo(source).isFile();
}

// Closes the writeFd given to the constructor, so the caller must not close that descriptor
// itself.
SecondHalf::Descriptor::~Descriptor()
{
    if (fd >= 0)
        ::close(fd);
}

// The thread starts inside the initializer list, so m_thread must be declared after every member
// Run() uses. With 10 MiB of audio the answer point is 5 MiB less 256 KiB, or 4.75 MiB.
SecondHalf::SecondHalf(const QString& source, qint64 audioStart, qint64 fileSize, int writeFd, qint64 dataOffset,
                       const std::atomic_bool* cancel)
    : m_source(source),
      m_audioStart(audioStart),
      m_fileSize(fileSize),
      m_out{writeFd},
      m_dataOffset(dataOffset),
      m_answerPoint((fileSize - audioStart) / 2 - kAnswerMargin),
      m_cancel(cancel),
      m_thread([this] { Run(); })
{
}

SecondHalf::~SecondHalf()
{
    {
        // Set under the lock although it is atomic: otherwise the thread could test its wait
        // condition, miss the notification and sleep on, and join() would never return.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool SecondHalf::Stopped() const
{
    return m_stop.load(std::memory_order_relaxed) || (m_cancel && m_cancel->load(std::memory_order_relaxed));
}

std::optional<uint64_t> SecondHalf::Seam()
{
    std::lock_guard lock(m_mutex);
    return m_seam;
}

// Waits until ready() holds, calling tick() about every 100 ms meanwhile. ready() runs under the
// lock; tick() runs without it, so it may take its time or call methods that lock.
void SecondHalf::Await(const std::function<bool()>& ready, const std::function<void()>& tick)
{
    std::unique_lock lock(m_mutex);
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(100), ready)) {
        lock.unlock();
        tick();
        lock.lock();
    }
}

std::optional<uint64_t> SecondHalf::AwaitSeam(const std::function<void()>& tick)
{
    Await([this] { return m_answered; }, tick);
    return Seam();
}

void SecondHalf::Accept()
{
    {
        std::lock_guard lock(m_mutex);
        m_accepted = true;
    }
    m_changed.notify_all();
}

// False means the thread ended before enough PCM followed the seam to fill the check bytes.
bool SecondHalf::AwaitCheck(const std::function<void()>& tick)
{
    Await([this] { return m_checkReady || m_done; }, tick);
    std::lock_guard lock(m_mutex);
    return m_checkReady;
}

bool SecondHalf::AwaitEnd(const std::function<void()>& tick)
{
    Await([this] { return m_done; }, tick);
    std::lock_guard lock(m_mutex);
    return m_succeeded;
}

void SecondHalf::Run()
{
    bool decoded = false;
    try {
        decoded = FindAndDecode();
    } catch (...) {  // out of memory: the caller decodes on alone
    }
    {
        std::lock_guard lock(m_mutex);
        // Set again for the case that an exception came before the answer; AwaitSeam() would
        // otherwise wait forever.
        m_answered = true;
        m_succeeded = decoded;
        m_done = true;
    }
    m_changed.notify_all();
}

bool SecondHalf::FindAndDecode()
{
    QFile in(m_source);
    std::optional<SplitPlan> plan;
    if (m_out.fd >= 0 && in.open(QIODevice::ReadOnly)) {
        if (auto split = stream_split::FindSplit(in, m_audioStart, m_fileSize, [this] { return Stopped(); })) {
            plan.emplace();
            static_cast<stream_split::Split&>(*plan) = std::move(*split);
            // Four bytes for each sample position: a cut at frame 1000 with 1152 samples a frame
            // puts the seam at 4,608,000.
            plan->seam = uint64_t(plan->cutFrame) * plan->samplesPerFrame * 4;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_answered = true;
        if (plan)
            m_seam = plan->seam;
    }
    m_changed.notify_all();
    if (!plan)
        return false;
    {
        // Nothing is written before the caller holds back what follows the seam: it may have
        // written past it already.
        std::unique_lock lock(m_mutex);
        // m_cancel does not wake this wait; a caller that turns the seam down ends it through the
        // destructor, which sets m_stop.
        m_changed.wait(lock, [this] { return m_accepted || m_stop; });
        if (!m_accepted)
            return false;
    }
    return Decode(in, *plan);
}

// pwrite() takes its own position and leaves the file offset alone, so writes elsewhere in the
// file are not disturbed. Short writes go on where they stopped.
bool SecondHalf::Write(const char* data, qint64 size, qint64 at)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(m_out.fd, data, size_t(size), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        at += n;
    }
    return true;
}

// Decodes from the lead-in to the end and writes what follows the seam at its place. Any
// trouble (a damaged frame, a rate change, a short read, a full disk) ends it with false: the
// caller then decodes that part itself and meets the trouble as a decode in one piece would.
bool SecondHalf::Decode(QFile& in, const SplitPlan& plan)
{
    if (!in.seek(plan.leadOffset))
        return false;
    auto decoder = platform::Mp3Decoder::Open();
    if (!decoder)
        return false;

    // The lead-in frames are decoded only to fill the decoder's state, as MP3 frames can depend on
    // earlier ones.
    const uint64_t leadInBytes = uint64_t(plan.cutFrame - plan.leadFrame) * plan.samplesPerFrame * 4;
    const qsizetype checkedBytes = kCheckedBytes;
    const qint64 toRead = m_fileSize - plan.leadOffset;
    uint64_t produced = 0;
    qint64 writeAt = m_dataOffset + qint64(plan.seam);
    qint64 writebackFrom = writeAt;
    std::vector<uint8_t> pending;
    pending.reserve(kWriteBytes + platform::Mp3Decoder::kOutputBytes);
    stream_start::RateChangeScanner rates;

    const auto flush = [&] {
        if (pending.empty())
            return true;
        const auto n = qint64(pending.size());
        if (!Write(reinterpret_cast<const char*>(pending.data()), n, writeAt))
            return false;
        writeAt += n;
        m_pcmBytes += uint64_t(n);
        pending.clear();
        // Starts writeback of the finished chunk so that dirty pages do not pile up; the result is
        // ignored because the data is already written as far as the file is concerned.
        if (writeAt - writebackFrom >= kWritebackChunk) {
            ::sync_file_range(m_out.fd, writebackFrom, writeAt - writebackFrom, SYNC_FILE_RANGE_WRITE);
            writebackFrom = writeAt;
        }
        return true;
    };
    // The samples of the lead-in are dropped; the first ones after the seam are kept for the check.
    struct HalfSink final : decode_range::Sink {
        SecondHalf& half;
        std::function<bool(std::span<const uint8_t>)> take;
        explicit HalfSink(SecondHalf& owner) : half(owner) {}
        bool Go() override { return !half.Stopped(); }
        bool Take(std::span<const uint8_t> pcm) override { return take(pcm); }
        void Read(qint64 total) override { half.m_bytesRead.store(total, std::memory_order_relaxed); }
    } sink(*this);
    sink.take = [&](std::span<const uint8_t> pcm) {
        const uint8_t* data = pcm.data();
        const auto n = uint32_t(pcm.size());
        // With a lead-in of 46,080 bytes and 45,000 produced, a piece of 4,608 loses its first
        // 1,080 bytes and keeps 3,528.
        const uint32_t from = produced < leadInBytes ? uint32_t(std::min<uint64_t>(leadInBytes - produced, n)) : 0;
        produced += n;
        if (from == n)
            return true;
        const uint8_t* kept = data + from;
        const uint32_t count = n - from;
        if (m_checked.size() < checkedBytes) {
            m_checked.append(reinterpret_cast<const char*>(kept),
                             std::min<qsizetype>(count, checkedBytes - m_checked.size()));
            // Reached once: m_checked is full and no longer changes, so the caller can read it
            // after AwaitCheck() while decoding goes on.
            if (m_checked.size() == checkedBytes) {
                {
                    std::lock_guard lock(m_mutex);
                    m_checkReady = true;
                }
                m_changed.notify_all();
            }
        }
        pending.insert(pending.end(), kept, kept + count);
        return pending.size() < kWriteBytes || flush();
    };

    // Any trouble ends the half with false: the caller decodes that part itself.
    const decode_range::Outcome outcome =
        decode_range::DecodeRange(*decoder, {in, toRead, plan.infoFrame}, rates, sink);
    if (outcome.end != decode_range::End::Done)
        return false;
    rates.Finish();
    // The last flush writes what stayed below kWriteBytes, and only after the whole range was read
    // without a rate change. A half too short to fill the check bytes counts as failed.
    return BytesRead() == toRead && !rates.Change() && flush() && m_checked.size() == checkedBytes;
}
