#pragma once

#include "core/audio/audio_encoder.h"
#include "core/audio/mp3_encoder.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace platform {

/// An MP3 stream written into an output file through libmp3lame. It takes the samples in the
/// type the source gives them (Precision() is the one it was opened with), so that 16-bit
/// sources cost no widening and deeper ones keep every bit. Finish writes the last frames and
/// puts the Info/LAME frame over the stream's first one.
class Mp3AudioEncoder : public AudioEncoder {
public:
    /// Each piece of the stream as it goes into the file, for whoever reads it meanwhile.
    using Tap = std::function<void(std::span<const uint8_t>)>;

    virtual void SetTap(Tap tap) = 0;
    /// The samples the encoder puts in front of the audio, as the Info/LAME frame states them.
    virtual int Delay() const = 0;
    /// The Info/LAME frame written by Finish; empty when the setup asked for none.
    virtual QByteArray InfoTag() const = 0;
};

/// The stream starts at streamStart in out (after an ID3v2 tag, say): the Info/LAME frame goes
/// there. Fails with the encoder's reason when it refuses the setup.
Result<std::unique_ptr<Mp3AudioEncoder>> OpenMp3Encoder(OutputFile& out, const Mp3EncoderSetup& setup,
                                                        SamplePrecision samples, qint64 streamStart);

}  // namespace platform
