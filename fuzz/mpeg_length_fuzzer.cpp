// Runs the playing-time estimate over arbitrary file contents.
#include "mpeg/audio_file_scan.h"
#include "mpeg/mpa_exception.h"
#include "platform/messagebox.h"

#include <QFile>
#include <QTemporaryDir>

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
    static QTemporaryDir folder;
    static const bool installed = [] {
        platform::InstallMessageBoxHandler(std::make_shared<SilentMessageBox>());
        return true;
    }();
    (void)installed;
    const QString path = folder.path() + QStringLiteral("/input.mp3");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        GetEstimatedLength(path);
    } catch (const CMPAException&) {
    }
    return 0;
}
