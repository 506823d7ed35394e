#pragma once

#include <QString>

#include <cstdint>
#include <memory>

/// Reads a WAV file of any common flavour through libsndfile: the data chunk wherever it lies,
/// any sample format, delivered as interleaved 16-bit samples. Closes on destruction.
class WavReader {
public:
    WavReader();
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    /// Opens a WAV file; on failure ErrorText() says why.
    bool Open(const QString& path);
    const QString& ErrorText() const { return m_error; }

    int Channels() const { return m_channels; }
    int SampleRate() const { return m_sampleRate; }
    int64_t Frames() const { return m_frames; }
    /// Playing time in milliseconds.
    int64_t LengthMs() const;

    /// Reads up to frameCount frames into buffer (frameCount × Channels() samples); returns
    /// the frames read, 0 at the end, -1 on a read error (ErrorText() says which).
    int64_t ReadFrames(int16_t* buffer, int64_t frameCount);
    /// Moves to a frame; false when it cannot.
    bool SeekFrame(int64_t frame);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QString m_error;
    int m_channels = 0;
    int m_sampleRate = 0;
    int64_t m_frames = 0;
};
