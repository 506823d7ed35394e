#include "transcoder.h"

#include "engine/job_messages.h"
#include "engine/log.h"
#include "platform/file.h"
#include "platform/wav_reader.h"

#include <QCoreApplication>
#include <QPointer>

CTranscoder::CTranscoder(QObject* owner)
    : m_progress([owner](int percent) {
          if (owner)
              QCoreApplication::postEvent(owner, new JobEvent(WM_JOB_PROGRESS, percent, 0));
      })
{
}

CTranscoder::CTranscoder(ProgressSink sink) : m_progress(std::move(sink)) {}

void CTranscoder::Progress(int percent) const
{
    if (m_progress)
        m_progress(percent);
}

bool CTranscoder::Fail(const char* format, const QString& first, const QString& second)
{
    m_lastError = WriteLogStrings(format, first, second);
    return false;
}

uint32_t ReadWavSampleRate(const QString& path)
{
    platform::CFile probe(path, platform::CFile::modeRead);  // throws when it cannot be opened
    probe.Close();
    platform::WavReader reader;
    return reader.Open(path) ? uint32_t(reader.SampleRate()) : 0;
}
