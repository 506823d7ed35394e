// Scans arbitrary bytes as an ID3v2 tag the way every tag is scanned before TagLib parses it,
// then reads them as a file's tags through that scan and TagLib. A tag the scan hands on must
// be as long as the one it replaces and pass the scan unchanged; memory stays bounded (the
// fuzzer's RSS limit catches a frame inflated whole).
#include "core/tags/id3v2_prescan.h"
#include "core/tags/tag_transfer.h"
#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceMessages();
    const QByteArray tag(reinterpret_cast<const char*>(data), qsizetype(size));
    const id3v2_prescan::Verdict verdict = id3v2_prescan::Scan(tag);
    if (verdict.action == id3v2_prescan::Verdict::Action::Replace) {
        if (verdict.replacement.size() != *id3v2_prescan::TagSize(tag.left(10)))
            std::abort();
        if (id3v2_prescan::Scan(verdict.replacement).action != id3v2_prescan::Verdict::Action::Keep)
            std::abort();
    }
    if (verdict.action != id3v2_prescan::Verdict::Action::Keep && verdict.dropped.isEmpty())
        std::abort();
    const QString path = fuzz::WriteInput(data, size, "input.mp3");
    if (!path.isEmpty())
        (void)ReadCarriedTags(path);
    return 0;
}
