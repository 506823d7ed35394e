/*
 * Sums up an MP3 file as plain words and numbers. DescribeMp3 runs one AudioFileScan over the path
 * and fills an Mp3Facts from it, with small helpers that turn header codes and tag versions into
 * text. The VBR header comes as a base pointer that may be null, and dynamic_cast tells a Xing or
 * Info header from the other kind. Nothing is caught here, so what the scan throws reaches the
 * caller.
 */
#include "core/mpeg/mp3_facts.h"

#include "core/mpeg/audio_file_scan.h"
#include "core/mpeg/tags.h"

#include <algorithm>
#include <cmath>

namespace {

QString VersionOf(int code)
{
    switch (code) {
    case 3: return QStringLiteral("1");
    case 2: return QStringLiteral("2");
    default: return QStringLiteral("2.5");
    }
}

QString ChannelModeOf(int mode)
{
    // In the order of the header's two mode bits; the mask keeps the index inside the four names.
    static const char* const kNames[] = {"stereo", "joint", "dual", "mono"};
    return QLatin1String(kNames[mode & 3]);
}

// A LAME-style extension names the method; without one a Xing header means a variable rate
// and an Info header or none a constant one.
QString BitRateModeOf(const VbrHeaderBase* header)
{
    // A null header gives a null xing here, so the tests below need no check of their own.
    const auto* xing = dynamic_cast<const XingHeader*>(header);
    if (xing && xing->EncoderTag()) {
        // A method outside these groups, such as 0, falls through and the kind of header decides.
        const int method = xing->EncoderTag()->method;
        if (method == 1 || method == 8)
            return QStringLiteral("CBR");
        if (method == 2 || method == 9)
            return QStringLiteral("ABR");
        if (method >= 3 && method <= 6)
            return QStringLiteral("VBR");
    }
    if (!header || (xing && xing->IsInfo()))
        return QStringLiteral("CBR");
    return QStringLiteral("VBR");
}

}  // namespace

QString TagTypeName(const MpegTag& tag)
{
    // Versions are stored as major + minor/10 + release/100.
    const float version = tag.GetVersion();
    const int major = int(version);
    // The small addend makes up for float rounding: 2.3 is stored slightly below 2.3, so the
    // product is about 2.9999995 and floor alone would give 2. A release digit is dropped: 2.31
    // also gives 3.
    const int minor = int(std::floor((version - float(major)) * 10.0f + 0.01f));
    if (tag.GetName() == QLatin1String("ID3"))
        return major < 2 ? (minor >= 1 ? QStringLiteral("ID3v1.1") : QStringLiteral("ID3v1"))
                         : QStringLiteral("ID3v2.%1").arg(minor);
    // A version of exactly 1.0 is APEv1; anything above it is named APEv2.
    if (tag.GetName() == QLatin1String("APE"))
        return version > 1.0f ? QStringLiteral("APEv2") : QStringLiteral("APEv1");
    return tag.GetName() + QStringLiteral("v%1").arg(major);
}

QString VbrHeaderNameOf(const VbrHeaderBase* header)
{
    if (!header)
        return {};
    if (const auto* xing = dynamic_cast<const XingHeader*>(header))
        return xing->IsInfo() ? QStringLiteral("Info") : QStringLiteral("Xing");
    return QStringLiteral("VBRI");
}

Mp3Facts DescribeMp3(const QString& path, QStringList* tagErrors)
{
    const AudioFileScan scan(path, tagErrors);
    const FrameHeader& header = scan.FirstFrame().Header();
    Mp3Facts facts;
    facts.version = VersionOf(header.VersionCode());
    // The index counts from 0, so Layer III is index 2.
    facts.layer = header.LayerIndex() + 1;
    facts.sampleRate = header.SamplingRate();
    facts.channelMode = ChannelModeOf(header.ChannelMode());
    facts.channels = header.ChannelMode() == 3 ? 1 : 2;
    facts.bitRateKbps = header.BitRate() / 1000;
    const VbrHeaderBase* vbr = scan.VbrHeader();
    facts.vbrHeader = VbrHeaderNameOf(vbr);
    facts.bitRateMode = BitRateModeOf(vbr);
    // Without a VBR header frames stays unset, which keeps "not stated" apart from a stated count
    // of 0.
    if (vbr)
        facts.frames = vbr->Frames();
    if (const auto* xing = dynamic_cast<const XingHeader*>(vbr))
        facts.encoderTag = xing->EncoderTag();
    for (size_t i = 0; i < scan.Tags().Count(); ++i) {
        const MpegTag& tag = *scan.Tags().GetAt(i);
        facts.tags.push_back({TagTypeName(tag), tag.GetOffset(), tag.GetSize()});
    }
    // Sorting by offset makes the file order hold whatever order the scan lists its tags in.
    std::sort(facts.tags.begin(), facts.tags.end(),
              [](const Mp3TagFacts& a, const Mp3TagFacts& b) { return a.offset < b.offset; });
    facts.audioBegin = scan.Begin();
    facts.audioEnd = scan.End();
    facts.passedOver = scan.PassedOver();
    facts.estimatedSeconds = EstimatedLength(scan);
    return facts;
}
