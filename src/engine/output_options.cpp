/*
 * Sets the defaults of the output options and turns the chosen job count into a worker count.
 */
#include "output_options.h"

#include "platform/known_folders.h"

#include <algorithm>
#include <thread>

COutputOptions::COutputOptions()
    : m_outputOpt(kOutputToFolder), m_outputOpen(1), m_outputPath(platform::MusicFolder()),
      m_defaultSelectExt(0), m_promptForOverwrite(1), m_deleteOriginal(0), m_playSound(1)
{
}

int COutputOptions::WorkerCount() const
{
    return WorkerCountFor(m_simultaneousJobs);
}

int WorkerCountFor(int32_t simultaneousJobs)
{
    // Zero or less means one per hardware thread; hardware_concurrency() may return 0, which the
    // clamp lifts to 1.
    if (simultaneousJobs <= 0)
        simultaneousJobs = int32_t(std::thread::hardware_concurrency());
    return std::clamp(int(simultaneousJobs), 1, int(kMaxSimultaneousJobs));
}
