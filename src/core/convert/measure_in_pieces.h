#pragma once

#include "core/convert/written_audio.h"

#include <cstdint>
#include <optional>
#include <span>

/// A written MP3 still in memory (a long source encoded in parts and joined) measured in pieces,
/// each on a core of its own, for a run that was given that many: what MeasureWrittenMp3 finds in
/// the file, the same playing time and gating blocks, the same true peak to the last bit and the
/// same gain within far less than a hundredth of a dB.
namespace measure_in_pieces {

/// The least a piece measures: each one after the first is warmed on the second before it.
inline constexpr int kLeastPieceSeconds = 2;

/// infoFrame: the stream's Info/LAME frame; audio: every frame after it. Up to `pieces` pieces,
/// fewer when the stream is too short for them (one measures it whole, on the calling thread,
/// which measures the first piece in any case). forAlbum as for MeasureWrittenMp3. Nothing when
/// it cannot vouch for the figures (no Info/LAME frame, frames it does not expect, a frame that
/// does not decode): the file is then measured instead.
std::optional<WrittenAudio> Measure(std::span<const uint8_t> infoFrame, std::span<const uint8_t> audio, int pieces,
                                    bool forAlbum);

}  // namespace measure_in_pieces
