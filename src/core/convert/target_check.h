#pragma once

#include "core/audio/pcm_source.h"
#include "core/base/result.h"
#include "core/tags/cue_sheet.h"

#include <QString>

#include <optional>

/// How far a target's playing time may be from its source's and still stand in for it.
constexpr double kPlayingTimeTolerance = 0.1;

/// Whether a converted target can take its source's place, or why not, so that the source must
/// stay. It can when the target exists, opens as audio (the MP3 decoder or the WAV reader), and its
/// exact playing time is within kPlayingTimeTolerance seconds of the source's. An Ogg source is
/// measured by decoding every stream it chains, a FLAC source by a decoding pass of its own to
/// its last sample, never by the reader its run used. targetTime: the target's playing time when
/// its run has already decoded it whole (it measured the loudness so), which then stands for
/// reading it back.
Result<void> CheckTarget(const QString& source, const QString& target,
                         const std::optional<platform::PlayingTime>& targetTime = std::nullopt);

/// As CheckTarget, for a target cut from an album image: its playing time is the track's, from
/// its INDEX 01 to the next track's (to the image's end for the last).
Result<void> CheckTrack(const CueTrack& track, const QString& target,
                        const std::optional<platform::PlayingTime>& targetTime = std::nullopt);
