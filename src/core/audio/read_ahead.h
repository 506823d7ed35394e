#pragma once

#include "core/audio/audio_source_reader.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

/// A source decoded on a thread of its own, a few chunks ahead of the one who takes them, so
/// that decoding and encoding one file use two cores. The reader is the thread's alone until
/// this object is gone.
template <typename Sample>
class ReadAhead {
public:
    /// frames: 0 at the end, -1 on a read error (ErrorText says which). The samples are the
    /// taker's to read and change until the next call.
    struct Chunk {
        Sample* samples = nullptr;
        int64_t frames = 0;
    };

    ReadAhead(platform::AudioSourceReader& reader, int64_t chunkFrames, size_t depth)
        : m_reader(reader), m_chunkFrames(chunkFrames), m_slots(depth), m_frames(depth, 0)
    {
        for (std::vector<Sample>& slot : m_slots)
            slot.resize(size_t(chunkFrames) * size_t(reader.Channels()));
        m_thread = std::thread([this] { Produce(); });
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// The next chunk, once it is read; the one taken before is handed back.
    Chunk Next()
    {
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

private:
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
            int64_t n = -1;
            QString error;
            try {
                n = m_reader.ReadFrames(m_slots[tail].data(), m_chunkFrames);
                if (n < 0)
                    error = m_reader.ErrorText();
            } catch (const std::bad_alloc&) {
                error = QStringLiteral("there is not enough memory");
            }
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
