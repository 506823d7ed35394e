// Parses arbitrary settings files; whatever parses must write back to the same values.
#include "core/settings/registry_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto hive =
        platform::ParseRegistryExport(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!hive)
        return 0;
    const auto again = platform::ParseRegistryExport(platform::SerializeRegistryExport(*hive));
    if (!again || *again != *hive)
        std::abort();
    return 0;
}
