#include "core/convert/transcoder.h"

#include "core/io/log.h"
#include "core/audio/loudness.h"
#include "core/io/file.h"
#include "core/audio/audio_source_reader.h"
#include "core/audio/ogg_chain.h"
#include "core/io/source_type.h"

#include <new>

namespace {

constexpr qsizetype kLoggedErrorLength = 254;

}  // namespace

Transcoder::Transcoder(ProgressSink sink) : m_progress(std::move(sink)) {}

template <class Run>
RunResult Transcoder::Guarded(const QString& source, Run run)
{
    m_loudness.reset();
    m_notes.clear();
    m_writtenTime.reset();
    m_output.reset();
    try {
        if (RunResult regular = RegularSource(source); !regular)
            return regular;
        return run();
    } catch (const platform::FileException& e) {
        return Fail(e.GetErrorMessage().left(kLoggedErrorLength));
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("Out of memory"));
    }
}

RunResult Transcoder::RegularSource(const QString& source)
{
    // Found by stat alone: opening a FIFO waits for a writer, and what it carries can be read
    // only once, while a run reads its source more than once (its start, its tags).
    const QString special = platform::SpecialFileKind(source);
    if (special.isEmpty())
        return RunResult::Done();
    return Fail(QStringLiteral("Cannot convert %1: %2").arg(source, QStringLiteral("it is not a regular file but %1").arg(special)));
}

RunResult Transcoder::EncodeToMp3(const QString& source, const QString& target, const EncoderSettings& settings)
{
    RunResult result = Guarded(source, [&] { return Encode(source, target, settings); });
    if (!result) {
        m_loudness.reset();
        m_writtenTime.reset();
    }
    // Only a good output is held; anything else is removed here (a failure's temporary file).
    if (!result || !m_holdOutput)
        m_output.reset();
    return result;
}

RunResult Transcoder::DecodeToWav(const QString& source, const QString& target)
{
    return Guarded(source, [&] { return Decode(source, target); });
}

RunResult Transcoder::EncodeToFormat(const QString& source, const QString& target, Conversion conversion,
                                      const EncoderSettings& settings)
{
    RunResult result = Guarded(source, [&] { return EncodeFormat(source, target, conversion, settings); });
    if (!result) {
        m_loudness.reset();
        m_writtenTime.reset();
    }
    // Only a good output is held (a copy, or one to a pipe, was put in place by the run).
    if (!result || !m_holdOutput || m_output->WritePath().isEmpty())
        m_output.reset();
    return result;
}

RunResult Transcoder::Convert(const QString& source, const QString& target, Conversion conversion,
                               const EncoderSettings& settings)
{
    if (conversion == Conversion::ToMp3)
        return EncodeToMp3(source, target, settings);
    // What no encoder source is, an MP3, is decoded by the MPEG decoder (which says what else it is).
    if (const platform::SourceType kind = platform::SniffSourceType(source);
        conversion == Conversion::ToWav && (kind == platform::SourceType::Mp3 || kind == platform::SourceType::Unknown))
        return DecodeToWav(source, target);
    return EncodeToFormat(source, target, conversion, settings);
}

QString Transcoder::SourceName(const platform::AudioSourceReader& wav, const QString& source)
{
    return platform::SourceNamed(wav.Type(), source);
}

RunResult Transcoder::OpenSource(platform::AudioSourceReader& wav, const QString& source, int keepChannels)
{
    const bool opened = wav.Open(source);
    const QString named = SourceName(wav, source);
    if (!opened)
        return Fail(CannotRead(named, wav.ErrorText()));
    // The reader takes a chained Ogg file for its first stream alone: such a file is refused
    // whole rather than converted in part.
    if (wav.Kind() == QLatin1String("Ogg")) {
        // Neither Vorbis nor Opus to libvorbisfile or libopusfile: read as it is.
        if (const auto links = platform::OggLinks(source); links && links->size() > 1)
            return Fail(QStringLiteral("Cannot encode %1: %2")
                            .arg(source, QStringLiteral("it is a chained Ogg file, %1, and only whole files are "
                                                        "converted; convert each stream on its own")
                                             .arg(platform::ChainText(*links))));
    }
    if (m_track) {
        const auto [first, end] = TrackFrames(wav.FileSampleRate());
        if (!wav.Limit(first, end))
            return Fail(CannotRead(QStringLiteral("track %1 of %2").arg(m_track->number).arg(named), wav.ErrorText()));
    }
    if (wav.FileChannels() > 2 && wav.FileChannels() <= keepChannels) {
        wav.KeepChannels();
    } else if (wav.FileChannels() > 2) {
        Note("%s has %s channels; they are mixed down to stereo", source, QString::number(wav.FileChannels()),
             QStringLiteral("mixed down to stereo from %1 channels").arg(wav.FileChannels()));
        if (!wav.LayoutKnown())
            WriteLogStrings("%s does not say where its %s channels belong; they are mixed as the usual "
                            "layout of that many, or alternately left and right",
                            source, QString::number(wav.FileChannels()));
    }
    return RunResult::Done();
}

std::pair<int64_t, int64_t> Transcoder::TrackFrames(int64_t rate) const
{
    if (!m_track)
        return {0, -1};
    // INDEX times count CD frames: 588 samples each at 44.1 kHz, exact at every CD rate.
    return {m_track->start * rate / kCueFramesPerSecond,
            m_track->end < 0 ? -1 : m_track->end * rate / kCueFramesPerSecond};
}

CarriedTags Transcoder::SourceTags(const QString& source)
{
    QStringList droppedTags;
    CarriedTags tags = ReadCarriedTags(source, &droppedTags);
    for (const QString& what : std::as_const(droppedTags))
        m_notes.push_back({RunNote::Kind::Note, QStringLiteral("dropped from its tags: %1").arg(what)});
    // Where the source's channels were is no tag: a FLAC written gets a mask of its own if it needs one.
    tags.properties.remove(QLatin1String(platform::kChannelMaskComment));
    if (m_track) {
        // The image's own title, number and sheet describe the whole image, not this track.
        for (const char* key : {"TITLE", "TRACKNUMBER", "CUESHEET", "ISRC"})
            tags.properties.remove(QLatin1String(key));
        for (auto it = m_track->tags.begin(); it != m_track->tags.end(); ++it)
            tags.properties[it.key()] = it.value();
    }
    return tags;
}

platform::OutputFile& Transcoder::NewOutput()
{
    m_output = std::make_unique<platform::OutputFile>();
    return *m_output;
}

void Transcoder::Progress(int percent) const
{
    if (m_progress)
        m_progress(percent);
}

RunResult Transcoder::Fail(const QString& line)
{
    WriteLog(line);
    return RunResult::Failed(line);
}

void Transcoder::Note(const char* format, const QString& first, const QString& second, QString text)
{
    WriteLogStrings(format, first, second);
    m_notes.push_back({RunNote::Kind::Note, std::move(text)});
}
