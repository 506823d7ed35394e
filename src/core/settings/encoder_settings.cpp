#include "core/settings/encoder_settings.h"

platform::Mp3EncoderSetup EncoderSetup(const EncoderSettings& settings)
{
    platform::Mp3EncoderSetup setup;
    setup.mode = settings.mode;
    setup.vbr = settings.vbr != 0;
    setup.vbrQuality = settings.vbrQuality;
    setup.bitRate = int(settings.bitRate);
    setup.maxBitRate = int(settings.maxBitRate);
    if (setup.vbr) {
        // The ends of the offered range leave the limit to the encoder, as lame -V does: a file
        // it makes at a lower sample rate then goes below 32 kbit/s, or stops at 160, as lame's.
        const uint32_t maximum = encoder_values::VbrMaximum(settings.bitRate, settings.maxBitRate);
        setup.bitRate = settings.bitRate <= encoder_values::kBitRates.front() ? 0 : int(settings.bitRate);
        setup.maxBitRate = maximum >= encoder_values::kBitRates.back() ? 0 : int(maximum);
    }
    setup.crc = settings.crc != 0;
    setup.copyright = settings.copyright != 0;
    setup.original = settings.original != 0;
    setup.privateBit = settings.privateBit != 0;
    setup.reservoir = settings.noReservoir == 0;
    return setup;
}

Conversion ChosenConversion(const EncoderSettings& settings)
{
    switch (setting_values::kOutputFormat.Mended(settings.outputFormat)) {
    case kFormatFlac: return Conversion::ToFlac;
    case kFormatOpus: return Conversion::ToOpus;
    case kFormatOgg: return Conversion::ToOgg;
    default: return Conversion::ToMp3;
    }
}
