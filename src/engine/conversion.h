#pragma once

/// What a run makes of its source: an MP3 from a WAV, FLAC, AIFF, Ogg or Opus file, or a WAV
/// from an MP3.
enum class Conversion { ToMp3, ToWav };
