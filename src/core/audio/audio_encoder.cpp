/*
 * Gives each sample type a default Write that fails with a reason, so an encoder overrides the
 * overloads it accepts and a mismatched call is reported.
 */
#include "core/audio/audio_encoder.h"

namespace platform {

Result<void> AudioEncoder::Write(const int16_t*, int64_t)
{
    return Result<void>::Failed(QStringLiteral("the encoder takes no 16-bit samples"));
}

Result<void> AudioEncoder::Write(const int32_t*, int64_t)
{
    return Result<void>::Failed(QStringLiteral("the encoder takes no integer samples"));
}

Result<void> AudioEncoder::Write(const float*, int64_t)
{
    return Result<void>::Failed(QStringLiteral("the encoder takes no float samples"));
}

}  // namespace platform
