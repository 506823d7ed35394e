#pragma once

#include "core/base/result.h"
#include "core/settings/encoder_settings.h"

#include <QString>

class QCommandLineParser;

/// The flags of convert for the formats besides MP3: --flac-level, --opus-bitrate,
/// --vorbis-quality and --reencode. They override the stored settings.
class FormatOptions {
public:
    /// Adds the flags to parser, which must outlive this object.
    explicit FormatOptions(QCommandLineParser& parser);

    /// Applies the flags given over settings; a bad value fails, saying what the flag takes.
    Result<void> ApplyTo(EncoderSettings& settings) const;

private:
    const QCommandLineParser& m_parser;
};
