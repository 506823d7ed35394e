// Reads the ID3v1 tag of arbitrary file contents and writes it back twice: after the first
// write (which drops what follows a field's first zero byte), a tag must survive being written
// and read again unchanged.
#include "fuzz_input.h"
#include "core/tags/tag_writer.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::WriteInput(data, size, "input.mp3");
    if (path.isEmpty())
        return 0;
    Id3v1Fields fields;
    if (!ReadID3V1(fields, path))
        return 0;
    const ID3V1Texts texts = TextsOf(fields);
    Id3v1Fields written;
    if (!WriteID3V1(written, path, texts, uint8_t(fields.genre)))
        std::abort();
    Id3v1Fields again;
    if (!ReadID3V1(again, path) || again.genre != fields.genre)
        std::abort();
    Id3v1Fields rewritten;
    if (!WriteID3V1(rewritten, path, TextsOf(again), uint8_t(again.genre)))
        std::abort();
    Id3v1Fields third;
    if (!ReadID3V1(third, path) || std::memcmp(&third, &again, sizeof third) != 0)
        std::abort();
    return 0;
}
