/*
 * Copies encoder settings field by field into the setup the platform's MP3 encoder takes; any
 * nonzero flag becomes true, and the bit rates are narrowed to int.
 */
#include "encoder_settings.h"

platform::Mp3EncoderSetup EncoderSetup(const EncoderSettings& settings)
{
    platform::Mp3EncoderSetup setup;
    setup.mode = settings.mode;
    setup.vbr = settings.vbr != 0;
    setup.vbrQuality = settings.vbrQuality;
    setup.bitRate = int(settings.bitRate);
    setup.maxBitRate = int(settings.maxBitRate);
    setup.crc = settings.crc != 0;
    setup.copyright = settings.copyright != 0;
    setup.original = settings.original != 0;
    setup.privateBit = settings.privateBit != 0;
    return setup;
}
