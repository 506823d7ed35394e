// Runs the playing-time estimate over arbitrary file contents.
#include "fuzz_input.h"
#include "mpeg/audio_file_scan.h"
#include "mpeg/mpa_exception.h"
#include "platform/messagebox.h"

namespace {

class SilentMessageBox : public platform::MessageBoxHandler {
public:
    platform::MessageAnswer Show(const QString&, const QString&, platform::MessageButtons) override
    {
        return platform::MessageAnswer::Ok;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        platform::InstallMessageBoxHandler(std::make_shared<SilentMessageBox>());
        return true;
    }();
    (void)installed;
    const QString path = fuzz::WriteInput(data, size, "input.mp3");
    if (path.isEmpty())
        return 0;
    try {
        GetEstimatedLength(path);
    } catch (const CMPAException&) {
    }
    return 0;
}
