#pragma once

#include "core/audio/audio_source_reader.h"
#include "core/io/log.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

/// How ReadAhead starts its thread; a test hands one that fails as the system may.
using ThreadStart = std::function<std::thread(std::function<void()>)>;
inline std::thread StartThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

/// A source decoded on a thread of its own, a few chunks ahead of the one who takes them, so
/// that decoding and encoding one file use two cores. The reader is the thread's alone until
/// this object is gone. When no thread can be started (the system's limit of threads is
/// reached), the chunks are read on the taker's thread as they are asked for: slower, never a
/// failure.
template <typename Sample>
class ReadAhead {
public:
    /// frames: 0 at the end, -1 on a read error (ErrorText says which). The samples are the
    /// taker's to read and change until the next call.
    struct Chunk {
        Sample* samples = nullptr;
        int64_t frames = 0;
    };

    ReadAhead(platform::AudioSourceReader& reader, int64_t chunkFrames, size_t depth,
              const ThreadStart& start = StartThread)
        : m_reader(reader), m_chunkFrames(chunkFrames), m_slots(depth), m_frames(depth, 0)
    {
        for (std::vector<Sample>& slot : m_slots)
            slot.resize(size_t(chunkFrames) * size_t(reader.Channels()));
        try {
            m_thread = start([this] { Produce(); });
        } catch (const std::system_error& e) {
            WriteLog(QStringLiteral("No thread could be started to decode ahead of the encoder (%1); the "
                                    "source is decoded on the encoder's own thread")
                         .arg(QString::fromLocal8Bit(e.what())));
        }
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// The next chunk, once it is read; the one taken before is handed back.
    Chunk Next()
    {
        if (!m_thread.joinable())
            return ReadHere();
        std::unique_lock lock(m_mutex);
        if (m_holding) {
            m_holding = false;
            m_head = (m_head + 1) % m_slots.size();
            --m_filled;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [this] { return m_filled > 0; });
        const int64_t n = m_frames[m_head];
        if (n <= 0)
            return {nullptr, n};  // the end stays where it is, for every later call
        m_holding = true;
        return {m_slots[m_head].data(), n};
    }
    /// Why the source could not be read, after a chunk of -1.
    QString ErrorText() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

    /// Whether the chunks are decoded on a thread of their own.
    bool Ahead() const { return m_thread.joinable(); }

private:
    /// Reads one chunk into a slot: the thread's, or the first one on the taker's thread.
    int64_t Read(size_t slot, QString& error)
    {
        try {
            const int64_t n = m_reader.ReadFrames(m_slots[slot].data(), m_chunkFrames);
            if (n < 0)
                error = m_reader.ErrorText();
            return n;
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("there is not enough memory");
            return -1;
        }
    }
    Chunk ReadHere()
    {
        // No thread shares anything: the lock only keeps ErrorText's one rule.
        if (m_frames[0] <= 0 && m_filled > 0)
            return {nullptr, m_frames[0]};  // the end stays where it is, as with the thread
        QString error;
        const int64_t n = Read(0, error);
        std::lock_guard lock(m_mutex);
        m_frames[0] = n;
        m_error = error;
        m_filled = 1;
        return {n > 0 ? m_slots[0].data() : nullptr, n};
    }
    void Produce()
    {
        size_t tail = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || m_filled < m_slots.size(); });
                if (m_stop)
                    return;
            }
            // The slot at tail is no one else's until it is counted as filled.
            QString error;
            const int64_t n = Read(tail, error);
            {
                std::lock_guard lock(m_mutex);
                m_frames[tail] = n;
                m_error = error;
                ++m_filled;
            }
            m_changed.notify_all();
            if (n <= 0)
                return;
            tail = (tail + 1) % m_slots.size();
        }
    }

    platform::AudioSourceReader& m_reader;
    const int64_t m_chunkFrames;
    std::vector<std::vector<Sample>> m_slots;
    std::vector<int64_t> m_frames;  // of each slot once filled
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_head = 0;    // the slot taken next
    size_t m_filled = 0;  // slots read and not handed back
    bool m_holding = false;
    bool m_stop = false;
    QString m_error;
    std::thread m_thread;  // last: it starts once everything it uses is made
};
