#pragma once

#include "core/mpeg/audio_file_reader.h"
#include "core/mpeg/audio_frame.h"
#include "core/mpeg/tag_list.h"
#include "core/mpeg/vbr_header.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

enum class FrameStep { FirstFrame, NextFrame, ResyncFrame };

/// One file's scan: the audio range between its tags, its first frame, its VBR header and its
/// average data rate. Lives for one length query; all reads stay within a few kilobytes.
class AudioFileScan {
public:
    static constexpr uint32_t kSearchWindow = 16384;
    static constexpr uint32_t kNearTolerance = 3;
    static constexpr uint32_t kLowRateFirstFrame = 32000;
    static constexpr uint32_t kLowRateWalk = 48000;
    static constexpr int kMaxWalkSteps = 27;

    /// Scans the whole file. Throws MpaException when it cannot be opened or read or holds no
    /// acceptable frame. tagErrors, when given, receives Tags().Errors() before the frame search,
    /// so that they are known even when the scan throws.
    explicit AudioFileScan(const QString& path, QStringList* tagErrors = nullptr);

    uint32_t BytesPerSecond() const { return m_bytesPerSecond; }
    uint32_t Begin() const { return m_begin; }
    /// Just after the stream's last frame: before the tags at the end, and before any bytes
    /// after the last frame that are not the stream (PassedOver() of them).
    uint32_t End() const { return m_end; }
    uint32_t PassedOver() const { return m_passedOver; }
    const MpegTagList& Tags() const { return m_tags; }
    const AudioFrame& FirstFrame() const { return *m_firstFrame; }
    const VbrHeaderBase* VbrHeader() const { return m_vbrHeader.get(); }

    /// Finds a frame from offset (moved to where the frame was found or the search stopped).
    /// Throws MpaException 6 or 7.
    std::unique_ptr<AudioFrame> SearchFrame(uint32_t& offset, bool verifyFollower, bool nearExpected,
                                             const FrameHeader* reference);
    /// The next frame of the given kind, or null; never throws. With releasePrevious, previous is
    /// released once a frame was found.
    std::unique_ptr<AudioFrame> StepFrame(FrameStep kind, std::unique_ptr<AudioFrame>& previous,
                                           bool releasePrevious, uint32_t offset = 0);
    /// Replaces the rate of a low-rate first frame by that of the first frame above 48 kbit/s
    /// within 27 frames; returns whether it did.
    bool EstimateAverageRate();

private:
    static uint32_t FileSize(const QString& path);

    uint32_t m_bytesPerSecond = 0;
    uint32_t m_begin = 0;
    uint32_t m_end = 0;
    uint32_t m_passedOver = 0;
    AudioFileReader m_reader;
    MpegTagList m_tags;
    std::unique_ptr<AudioFrame> m_firstFrame;
    std::unique_ptr<VbrHeaderBase> m_vbrHeader;
};

/// The estimated playing time of an MP3 file in whole seconds. Throws MpaException; tags that
/// could not be read are passed over unreported.
uint32_t GetEstimatedLength(const QString& path);

/// The playing-time estimate with everything that went wrong on the way, as reports in the
/// analysis' own words (each naming the file).
struct LengthEstimate {
    std::optional<uint32_t> seconds;  // none when the file cannot be read or holds no acceptable frame
    QString error;                    // why there are no seconds, on one line
    QStringList tagErrors;            // tags that could not be read and were taken as absent
};
/// The estimate of GetEstimatedLength without throwing.
LengthEstimate EstimateLength(const QString& path);
/// The same estimate from a scan already made.
uint32_t EstimatedLength(const AudioFileScan& scan);
