/*
 * Turns an ID3v2 header into the tag's whole length: size bytes 00 00 02 01 give 2 * 128 + 1 =
 * 257, so 267 with the header and 277 with a footer too.
 */
#include "core/mpeg/id3v2_header.h"

namespace platform {

uint32_t Id3v2TagLength(const uint8_t* header)
{
    uint32_t body = 0;
    for (int i = 6; i < 10; ++i)
        body = body << 7 | (header[i] & 0x7Fu);
    const bool footer = (header[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

uint32_t LeadingId3v2TagLength(const QByteArray& head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    return Id3v2TagLength(reinterpret_cast<const uint8_t*>(head.constData()));
}

}  // namespace platform
