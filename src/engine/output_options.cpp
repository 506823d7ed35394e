#include "output_options.h"

#include "platform/known_folders.h"

COutputOptions::COutputOptions()
    : m_outputOpt(kOutputToFolder), m_outputOpen(1), m_outputPath(platform::MusicFolder()),
      m_defaultSelectExt(0), m_promptForOverwrite(1), m_deleteOriginal(0), m_playSound(1)
{
}
