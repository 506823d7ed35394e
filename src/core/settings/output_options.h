#pragma once

#include "core/settings/setting_values.h"

#include <QString>

#include <cstdint>

/// Where converted files go and what happens when a job ends. Owned by the main window's
/// UI thread; a running job only reads it.
class OutputSettings {
public:
    OutputSettings();  // the declared defaults

    int32_t OutputOpt() const { return m_outputOpt; }
    int32_t OutputOpen() const { return m_outputOpen; }
    const QString& OutputPath() const { return m_outputPath; }
    int32_t PromptForOverwrite() const { return m_promptForOverwrite; }
    int32_t DeleteOriginal() const { return m_deleteOriginal; }
    int32_t PlaySound() const { return m_playSound; }
    /// How many files a batch converts at once; 0 means one per processor core.
    int32_t SimultaneousJobs() const { return m_simultaneousJobs; }
    /// Whether conversions carry the source's tags into the target (CopyTags, 1 by default).
    int32_t CopyTags() const { return m_copyTags; }
    /// Whether encoding writes ReplayGain tags (ReplayGain, 1 by default).
    int32_t ReplayGain() const { return m_replayGain; }
    /// SimultaneousJobs() with 0 resolved to the processor count (at least 1).
    int WorkerCount() const;

    void SetOutputOpt(int32_t value) { m_outputOpt = value; }
    void SetOutputOpen(int32_t value) { m_outputOpen = value; }
    void SetOutputPath(const QString& path) { m_outputPath = path; }
    void SetPromptForOverwrite(int32_t value) { m_promptForOverwrite = value; }
    void SetDeleteOriginal(int32_t value) { m_deleteOriginal = value; }
    void SetPlaySound(int32_t value) { m_playSound = value; }
    void SetSimultaneousJobs(int32_t value) { m_simultaneousJobs = value; }
    void SetCopyTags(int32_t value) { m_copyTags = value; }
    void SetReplayGain(int32_t value) { m_replayGain = value; }
    /// How converted files are named by their tags; empty keeps the sources' names (NamePattern).
    const QString& NamePattern() const { return m_namePattern; }
    void SetNamePattern(const QString& pattern) { m_namePattern = pattern; }
    /// Whether a source folder's cover image is copied beside its converted files (CopyCover).
    int32_t CopyCover() const { return m_copyCover; }
    void SetCopyCover(int32_t value) { m_copyCover = value; }
    /// The ID3v2 version of the tags written, 3 or 4 (ID3v2Version, 3 by default).
    int32_t Id3v2Version() const { return m_id3v2Version; }
    void SetId3v2Version(int32_t value) { m_id3v2Version = value; }

    bool operator==(const OutputSettings&) const = default;

private:
    int32_t m_outputOpt;
    int32_t m_outputOpen;
    QString m_outputPath;
    int32_t m_promptForOverwrite;
    int32_t m_deleteOriginal;
    int32_t m_playSound;
    int32_t m_simultaneousJobs;
    int32_t m_copyTags;
    int32_t m_replayGain;
    QString m_namePattern;
    int32_t m_copyCover;
    int32_t m_id3v2Version;
};

/// The most files a batch converts at once, whatever is stored.
constexpr int32_t kMaxSimultaneousJobs = setting_values::kSimultaneousJobs.maximum;
/// The worker count for a stored or asked number: 0 is one per processor core; the result is
/// between 1 and kMaxSimultaneousJobs.
int WorkerCountFor(int32_t simultaneousJobs);
