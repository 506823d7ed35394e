/*
 * Starts an output settings object at the declared default of each field, and turns a stored job
 * count into a number of workers that can be started.
 */
#include "core/settings/output_options.h"

#include <algorithm>
#include <thread>

using namespace setting_values;

OutputSettings::OutputSettings()
    : m_outputOpt(kOutputOpt.defaultValue), m_outputOpen(kOutputOpen.defaultValue),
      m_outputPath(kOutputPath.defaultValue()), m_promptForOverwrite(kPromptForOverwrite.defaultValue),
      m_deleteOriginal(kDeleteOriginal.defaultValue), m_playSound(kPlaySound.defaultValue),
      m_simultaneousJobs(kSimultaneousJobs.defaultValue), m_copyTags(kCopyTags.defaultValue),
      m_replayGain(kReplayGain.defaultValue), m_namePattern(kNamePattern.defaultValue()),
      m_copyCover(kCopyCover.defaultValue), m_id3v2Version(kId3v2Version.defaultValue)
{
}

int OutputSettings::WorkerCount() const
{
    return WorkerCountFor(m_simultaneousJobs);
}

int WorkerCountFor(int32_t simultaneousJobs)
{
    // Zero and negative counts both mean one worker per core. hardware_concurrency may return 0
    // when it cannot tell, and the clamp below lifts that to 1.
    if (simultaneousJobs <= 0)
        simultaneousJobs = int32_t(std::thread::hardware_concurrency());
    return std::clamp(int(simultaneousJobs), 1, int(kMaxSimultaneousJobs));
}
