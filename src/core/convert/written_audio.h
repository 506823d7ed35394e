#pragma once

#include "core/base/result.h"

#include "core/audio/loudness.h"
#include "core/audio/pcm_source.h"

#include <QString>

#include <memory>
#include <optional>

/// What a written MP3 decodes to: its loudness (ReplayGain) and its exact playing time, from one
/// pass over its decoded samples. The check before a source's removal takes the time from here
/// instead of reading the file again.
struct WrittenAudio {
    std::shared_ptr<TrackLoudness> loudness;
    platform::PlayingTime time;
};

/// Decodes the MP3 file at path (a run's output, under its temporary name) and measures it;
/// forAlbum: it is a track of an album, whose loudness is kept for the album's (TrackLoudness).
/// The reason when it cannot be decoded or measured.
Result<WrittenAudio> MeasureWrittenMp3(const QString& path, bool forAlbum);
