#include "transcoder.h"

#include "engine/log.h"
#include "engine/loudness.h"
#include "platform/file.h"
#include "platform/audio_source_reader.h"

#include <new>

namespace {

constexpr qsizetype kLoggedErrorLength = 254;

}  // namespace

CTranscoder::CTranscoder(ProgressSink sink) : m_progress(std::move(sink)) {}

template <class Run>
RunResult CTranscoder::Guarded(Run run)
{
    m_lastError.clear();
    m_loudness.reset();
    m_notes.clear();
    m_writtenTime.reset();
    m_output.reset();
    try {
        if (run())
            return RunResult::Done();
    } catch (const platform::CFileException& e) {
        m_lastError = e.GetErrorMessage().left(kLoggedErrorLength);
        WriteLog(m_lastError);
    } catch (const std::bad_alloc&) {
        m_lastError = QStringLiteral("Out of memory");
        WriteLog(m_lastError);
    }
    return RunResult::Failed(m_lastError);
}

bool CTranscoder::RegularSource(const QString& source)
{
    // Found by stat alone: opening a FIFO waits for a writer, and what it carries can be read
    // only once, while a run reads its source more than once (its start, its tags).
    const QString special = platform::SpecialFileKind(source);
    return special.isEmpty()
           || Fail("Cannot convert %s: %s", source, QStringLiteral("it is not a regular file but %1").arg(special));
}

RunResult CTranscoder::EncodeToMp3(const QString& source, const QString& target, const EncoderSettings& settings)
{
    RunResult result = Guarded([&] { return RegularSource(source) && Encode(source, target, settings); });
    if (!result) {
        m_loudness.reset();
        m_writtenTime.reset();
    }
    // Only a good output is held; anything else is removed here (a failure's temporary file).
    if (!result || !m_holdOutput)
        m_output.reset();
    return result;
}

RunResult CTranscoder::DecodeToWav(const QString& source, const QString& target)
{
    return Guarded([&] { return RegularSource(source) && Decode(source, target); });
}

platform::OutputFile& CTranscoder::NewOutput()
{
    m_output = std::make_unique<platform::OutputFile>();
    return *m_output;
}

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

void CTranscoder::Note(const char* format, const QString& first, const QString& second, QString text)
{
    WriteLogStrings(format, first, second);
    m_notes.push_back({RunNote::Kind::Note, std::move(text)});
}

uint32_t ReadSourceSampleRate(const QString& path)
{
    platform::CFile probe(path, platform::CFile::modeRead);  // throws when it cannot be opened
    // The probe only makes an unopenable file throw; the reader then opens the path itself, and
    // its refusal gives 0.
    probe.Close();
    platform::AudioSourceReader reader;
    return reader.Open(path) ? uint32_t(reader.SampleRate()) : 0;
}
