#pragma once

#include "platform/be_config.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>

class QObject;

/// The sample rate of a WAV file, or 0 when it is no WAV file that can be read.
/// Throws CFileException when the file cannot be opened at all.
uint32_t ReadWavSampleRate(const QString& path);

/// One job's conversion object. Its runs execute on the job's worker thread and touch only
/// their arguments and their own resources; progress leaves them as posted events or through
/// the sink, never by waiting on the UI.
class CTranscoder {
public:
    using ProgressSink = std::function<void(int percent)>;

    /// Posts WM_JOB_PROGRESS events to owner (which must outlive the runs).
    explicit CTranscoder(QObject* owner);
    /// Calls the sink on the running thread instead (the command-line tool).
    explicit CTranscoder(ProgressSink sink);

    /// A flag another thread may set to stop a run at its next chunk; the partial target is
    /// then removed and the run fails.
    void SetCancelFlag(const std::atomic_bool* cancel) { m_cancel = cancel; }
    /// Where the decoder's diagnostic lines go (standard output unless said otherwise; null
    /// drops them).
    void SetDiagnostics(std::FILE* stream) { m_diagnostics = stream; }
    /// Whether the runs carry the source's tags into the target (they do unless told not to).
    void SetCopyTags(bool copy) { m_copyTags = copy; }

    /// Runs write their target under a temporary name and put it in place only on success; they
    /// refuse a target that is their own source.
    /// Encodes a WAV file into an MP3 file with the given encoder settings.
    /// Throws CFileException when the source cannot be opened.
    bool EncodeWavToMp3(const QString& source, const QString& target, platform::BE_CONFIG config);
    /// Decodes an MP3 file into a 16-bit stereo WAV file.
    /// Throws CFileException when the target cannot be written.
    bool DecodeMp3ToWav(const QString& source, const QString& target);

    /// Why the last run failed, as the log says it; empty after a success.
    const QString& LastError() const { return m_lastError; }

private:
    void Progress(int percent) const;
    /// Logs why the run fails, keeps it for LastError() and returns false.
    bool Fail(const char* format, const QString& first, const QString& second = {});
    void Diagnose(const char* line) const;
    bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    ProgressSink m_progress;
    const std::atomic_bool* m_cancel = nullptr;
    std::FILE* m_diagnostics = stdout;
    bool m_copyTags = true;
    QString m_lastError;
};
