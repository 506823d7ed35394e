#pragma once

#include "core/mpeg/vbr_header.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class MpegTag;

/// One tag of an MP3 file and where it lies.
struct Mp3TagFacts {
    QString type;  // "ID3v1", "ID3v1.1", "ID3v2.3", "APEv2", "Lyrics3v2", …
    uint32_t offset = 0;
    uint32_t size = 0;
};

/// What the analysis finds in an MP3 file: its first frame, its VBR header and encoder
/// extension, its tags and the playing-time estimate.
struct Mp3Facts {
    QString version;  // "1", "2" or "2.5"
    int layer = 0;    // 1 to 3
    uint32_t sampleRate = 0;
    int channels = 0;
    QString channelMode;             // "stereo", "joint", "dual" or "mono"
    uint32_t bitRateKbps = 0;        // the first frame's
    QString bitRateMode;             // "CBR", "VBR" or "ABR"
    QString vbrHeader;               // "Xing", "Info", "VBRI" or empty
    std::optional<uint32_t> frames;  // from the VBR header
    std::optional<EncoderTagFields> encoderTag;
    std::vector<Mp3TagFacts> tags;  // in file order
    uint32_t audioBegin = 0;
    uint32_t audioEnd = 0;
    uint32_t passedOver = 0;        // bytes after the stream's last frame that are not audio
    uint32_t estimatedSeconds = 0;  // as GetEstimatedLength gives it
};

/// Analyses an MP3 file. Throws MpaException when it holds no acceptable frame. tagErrors, when
/// given, receives the reports of tags that could not be read and were taken as absent, even
/// when it throws.
Mp3Facts DescribeMp3(const QString& path, QStringList* tagErrors = nullptr);

/// "Xing", "Info" or "VBRI"; empty for none.
QString VbrHeaderNameOf(const VbrHeaderBase* header);

/// A tag's type as one word and version: "ID3v2.4", "APEv1", "Lyrics3v2", ….
QString TagTypeName(const MpegTag& tag);
