#include "core/convert/cut_source.h"

#include "core/mpeg/audio_file_scan.h"
#include "core/mpeg/mp3_facts.h"
#include "core/mpeg/mpa_exception.h"
#include "core/io/container_end.h"
#include "core/io/source_type.h"

namespace {

QString Mp3Shortfall(const QString& path)
{
    try {
        const AudioFileScan scan(path);
        const VbrHeaderBase* header = scan.VbrHeader();
        if (!header || header->Bytes() == 0)
            return {};
        const AudioFrame& first = scan.FirstFrame();
        const uint64_t holds = scan.End() > first.Offset() ? scan.End() - first.Offset() : 0;
        // Writers differ by a frame in what they count; a file cut short misses far more.
        if (holds + first.FrameLength() >= header->Bytes())
            return {};
        return QStringLiteral("its %1 header declares %2 bytes of audio, the file holds %3")
            .arg(VbrHeaderNameOf(header))
            .arg(header->Bytes())
            .arg(holds);
    } catch (const MpaException&) {
        return {};  // no MPEG audio to judge: the decoder says what is wrong with it
    }
}

}  // namespace

QString CutShortDetail(const QString& path)
{
    switch (platform::KindOf(path)) {
    case platform::SourceType::Mp3: return Mp3Shortfall(path);
    case platform::SourceType::Wav:
    case platform::SourceType::Aiff: return platform::ChunkShortfall(path);
    case platform::SourceType::OggVorbis:
    case platform::SourceType::Opus:
    case platform::SourceType::OggFlac: return platform::OggShortfall(path);
    case platform::SourceType::Flac: return {};  // its reader refuses a FLAC file cut short
    default: break;
    }
    return {};
}

QString CutShortText(const QString& source, const QString& detail)
{
    return QStringLiteral("%1 is cut short (%2)").arg(source, detail);
}
