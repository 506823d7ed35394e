/*
 * Decodes the later part of an MP3 on its own thread and writes the PCM straight to its final
 * place in the output, while the caller sees to what precedes the seam. The constructor looks for
 * a split and starts the thread only when it finds one. Run then calls Decode and publishes the
 * outcome under m_mutex, where AwaitEnd picks it up. Both halves of that work poll Stopped, so a
 * cancel or the destructor can end them early.
 */
#include "core/convert/second_half.h"

#include "core/audio/decode_range.h"
#include "core/mpeg/stream_split.h"
#include "core/mpeg/stream_start.h"
#include "core/audio/mp3_decoder.h"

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

constexpr size_t kWriteBytes = 1024 * 1024;
constexpr qint64 kWritebackChunk = 8 * 1024 * 1024;

}  // namespace

struct SplitPlan : stream_split::Split {
    uint64_t seam = 0;  // PCM bytes before the cut frame
};

// Only the bytes from audioStart on count towards the least size. A pipe or device is turned down,
// since the split needs a source it can seek in.
bool SecondHalf::Worthwhile(const QString& source, qint64 audioStart, qint64 fileSize)
{
    return fileSize - audioStart >= stream_split::kLeastBytes && QFileInfo(source).isFile();
}

SecondHalf::Descriptor::~Descriptor()
{
    if (fd >= 0)
        ::close(fd);
}

// Takes over writeFd, which is closed with the object even when no split is found. The search for
// the split runs on the calling thread.
SecondHalf::SecondHalf(const QString& source, qint64 audioStart, qint64 fileSize, int writeFd, qint64 dataOffset,
                       const std::atomic_bool* cancel)
    : m_fileSize(fileSize),
      m_out{writeFd},
      m_dataOffset(dataOffset),
      m_cancel(cancel),
      m_in(std::make_unique<QFile>(source))
{
    if (m_out.fd >= 0 && m_in->open(QIODevice::ReadOnly)) {
        if (auto split = stream_split::FindSplit(*m_in, audioStart, fileSize, [this] { return Stopped(); })) {
            m_plan = std::make_unique<SplitPlan>();
            static_cast<stream_split::Split&>(*m_plan) = std::move(*split);
            // Bytes of PCM before the cut at 4 a sample frame: cutFrame 1000 with 1152 samples a
            // frame gives 4,608,000. The cast comes first so that the product is taken in 64 bits.
            m_plan->seam = uint64_t(m_plan->cutFrame) * m_plan->samplesPerFrame * 4;
            m_seam = m_plan->seam;
        }
    }
    // Started last, once the plan and seam that Decode reads are set.
    if (m_seam)
        m_thread = std::thread([this] { Run(); });
}

SecondHalf::~SecondHalf()
{
    // Set before the join, which would otherwise last until the whole half is decoded. The join
    // must come before the members go, as the thread uses them.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool SecondHalf::Stopped() const
{
    return m_stop.load(std::memory_order_relaxed) || (m_cancel && m_cancel->load(std::memory_order_relaxed));
}

bool SecondHalf::AwaitEnd(const std::function<void()>& tick)
{
    // Without a seam no thread runs and m_done would never be set.
    if (!m_seam)
        return false;
    std::unique_lock lock(m_mutex);
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_done; })) {
        // The tick runs unlocked, so a slow one does not keep Run from publishing its result.
        lock.unlock();
        tick();
        lock.lock();
    }
    return m_succeeded;
}

void SecondHalf::Run()
{
    bool decoded = false;
    // An exception leaving the thread's function would end the program. Caught here, it leaves
    // decoded false, and m_done is still set, so AwaitEnd returns.
    try {
        decoded = Decode();
    } catch (...) {  // out of memory: the caller decodes on alone
    }
    {
        std::lock_guard lock(m_mutex);
        m_succeeded = decoded;
        m_done = true;
    }
    m_changed.notify_all();
}

bool SecondHalf::Write(const char* data, qint64 size, qint64 at)
{
    while (size > 0) {
        // May write less than asked: 600 of 1000 bytes leaves 400 for the next round, 600 further
        // on. The explicit offset leaves the descriptor's own position alone.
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
bool SecondHalf::Decode()
{
    const SplitPlan& plan = *m_plan;
    QFile& in = *m_in;
    if (!in.seek(plan.leadOffset))
        return false;
    auto decoder = platform::Mp3Decoder::Open();
    if (!decoder)
        return false;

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
        // Starts writeback of the finished stretch without waiting for it, so dirty pages do not
        // pile up. It is only a hint, so its result is not looked at.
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
        // Uses produced as it was before this block: with a lead-in of 46,080 bytes and 44,000
        // produced, a block of 4,608 loses its first 2,080 and keeps 2,528.
        const uint32_t from = produced < leadInBytes ? uint32_t(std::min<uint64_t>(leadInBytes - produced, n)) : 0;
        produced += n;
        if (from == n)
            return true;
        const uint8_t* kept = data + from;
        const uint32_t count = n - from;
        if (m_checked.size() < checkedBytes)
            m_checked.append(reinterpret_cast<const char*>(kept),
                             std::min<qsizetype>(count, checkedBytes - m_checked.size()));
        pending.insert(pending.end(), kept, kept + count);
        return pending.size() < kWriteBytes || flush();
    };

    // Any trouble ends the half with false: the caller decodes that part itself.
    const decode_range::Outcome outcome =
        decode_range::DecodeRange(*decoder, {in, toRead, plan.infoFrame}, rates, sink);
    if (outcome.end != decode_range::End::Done)
        return false;
    rates.Finish();
    // The last flush writes the tail shorter than kWriteBytes, and is reached only when all input
    // was read at one rate. A half with too few bytes to fill m_checked fails too.
    return BytesRead() == toRead && !rates.Change() && flush() && m_checked.size() == checkedBytes;
}
