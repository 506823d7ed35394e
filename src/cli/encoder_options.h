#pragma once

#include "core/base/result.h"
#include "core/settings/encoder_settings.h"
#include "core/tags/id3v2_render.h"

#include <QString>

class QCommandLineParser;

/// The encoder flags of the commands that encode: --bitrate, --mode, --vbr and the rest, each
/// switch also as --no-…. They override the stored encoder settings.
class EncoderOptions {
public:
    /// Adds the flags to parser, which must outlive this object.
    explicit EncoderOptions(QCommandLineParser& parser);

    /// Applies the flags given over settings; a bad value fails, saying what the flag takes.
    Result<void> ApplyTo(EncoderSettings& settings) const;
    /// Whether to write ReplayGain tags: the last of --replaygain and --no-replaygain, else the
    /// stored ReplayGain setting.
    bool ReplayGainWanted() const;
    /// The ID3v2 version of the tags written: --id3v2 3|4, else the stored ID3v2Version setting
    /// (ApplyTo refuses any other value).
    Id3v2Version Id3v2VersionWanted() const;

private:
    const QCommandLineParser& m_parser;
};
