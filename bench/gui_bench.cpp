// Timings of the window's own work, run offscreen:
//   gui_bench list                 appending and painting 100,000 list entries
//   gui_bench drop FILE...         one drop of many files on the input list
//   gui_bench batch OUTDIR FILE... one WAV to MP3 job through the workers, start to completion,
//                                  with the longest wait of the UI thread and the peak memory
//   gui_bench walk FOLDER          the folder search alone: files found, time, memory per file
//   gui_bench folder FOLDER        the window listing a folder: the UI thread's longest stall,
//                                  time, and memory per listed entry
#include "core/batch/source_search.h"
#include "core/io/messagebox.h"
#include "ui/skin/skin_list_view.h"
#include "ui/main/file_table_model.h"
#include "ui/main/input_list_model.h"
#include "ui/main/output_list_model.h"
#include "ui/main/qt_services.h"
#include "ui/main/conversion_controller.h"
#include "ui/main/list_controller.h"
#include "ui/main/main_window.h"
#include "ui/main/player_controller.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace {

// Rows held in memory, added one at a time as the window's lists add them, so that the view's
// own cost is what is timed (no file is looked at).
class BenchListModel : public FileTableModel {
public:
    BenchListModel() : FileTableModel({QStringLiteral("C0"), QStringLiteral("C1"), QStringLiteral("C2")}) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_paths.size()); }
    QString PathAt(int row) const override
    {
        return row >= 0 && row < rowCount() ? m_paths[size_t(row)] : QString();
    }
    void Append(const QString& path)
    {
        const int row = rowCount();
        beginInsertRows({}, row, row);
        m_paths.push_back(path);
        endInsertRows();
    }

protected:
    QString CellText(int row, int column) const override
    {
        switch (column) {
        case 0: return QStringLiteral("file %1.mp3").arg(row);
        case 1: return QStringLiteral("3.52 MB");
        case 2: return QStringLiteral("04:10");
        default: return {};
        }
    }

private:
    std::vector<QString> m_paths;
};

int ListBench()
{
    QWidget parent;
    parent.resize(400, 300);
    BenchListModel model;
    auto* list = new SkinListView(&parent);
    list->InitSkin(true, QString(), nullptr);
    list->setModel(&model);
    for (int c = 0; c < 3; ++c)
        list->SetColumnWidth(c, 100);
    list->resize(360, 260);
    parent.show();
    QElapsedTimer timer;
    std::printf("  items   append µs/item   paint ms   scroll-to-end ms\n");
    for (int block = 0; block < 10; ++block) {
        timer.start();
        const int base = model.rowCount();
        for (int i = 0; i < 10000; ++i)
            model.Append(QStringLiteral("/music/file %1.mp3").arg(base + i));
        const double appendUs = double(timer.nsecsElapsed()) / 1000.0 / 10000.0;
        timer.start();
        list->grab();
        const double paintMs = double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        list->scrollTo(model.index(model.rowCount() - 1, 0));
        list->grab();
        const double scrollMs = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%7d   %14.2f   %8.2f   %16.2f\n", model.rowCount(), appendUs, paintMs, scrollMs);
    }
    return 0;
}

int DropBench(const QStringList& files)
{
    MainWindow dialog;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    QMimeData data;
    data.setUrls(urls);
    QWidget* target = dialog.InputList()->viewport();
    QElapsedTimer timer;
    timer.start();
    // As a file manager drops: the drag enters, then the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const int entries = dialog.Lists().InputModel().rowCount();
    std::printf("  dropped %lld files: %.1f ms (%.3f ms per file), %d entries\n", static_cast<long long>(files.size()),
                ms, files.isEmpty() ? 0.0 : ms / double(files.size()), entries);
    return 0;
}

int BatchBench(const QString& outDir, const QStringList& files)
{
    MainWindow dialog;
    for (const QString& f : files)
        dialog.Lists().AddFileEntry(f);
    dialog.InputList()->selectAll();
    dialog.Conversions().OutputOptions().SetOutputOpt(1);
    dialog.Conversions().OutputOptions().SetOutputPath(outDir);
    dialog.Conversions().OutputOptions().SetPromptForOverwrite(0);
    dialog.Conversions().OutputOptions().SetOutputOpen(0);
    dialog.Conversions().OutputOptions().SetPlaySound(0);
    // A 5 ms timer on the UI thread: the longest gap between its ticks is the longest time the
    // window could not answer.
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.start();
    });
    QElapsedTimer total;
    total.start();
    dialog.Conversions().WavToMp3();
    sinceTick.start();
    tick.start(5);
    while (dialog.Conversions().Running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // sleeps, as the window does
    tick.stop();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(
        stderr, "  %lld files in %.2f s, %d at once: longest UI stall %.1f ms, peak memory %.1f MiB\n",
        static_cast<long long>(files.size()), double(total.nsecsElapsed()) / 1e9,
        dialog.Conversions().OutputOptions().WorkerCount(), double(longestGapNs) / 1e6, double(usage.ru_maxrss) / 1024.0);
    return dialog.Lists().OutputModel().rowCount() == files.size() ? 0 : 1;
}

// The resident memory now, in bytes (peak figures hide what a listing adds to a small start).
double ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

double PeakBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

int WalkBench(const QString& folder)
{
    const double before = ResidentBytes();
    QElapsedTimer timer;
    timer.start();
    int64_t found = 0;
    int64_t problems = 0;
    WalkSources({folder, ConvertTo::Auto, {}, false, nullptr, nullptr}, [&found](FoundSource) { ++found; },
                [&problems](SearchProblem) { ++problems; });
    const double grown = PeakBytes() - before;
    std::printf("  search: %lld files, %lld passed over, %.2f s, peak growth %.1f MiB", static_cast<long long>(found),
                static_cast<long long>(problems), double(timer.nsecsElapsed()) / 1e9, std::max(0.0, grown) / 1048576.0);
    if (found >= 1000)  // a few files say nothing per file
        std::printf(", %.1f bytes per file", std::max(0.0, grown) / double(found));
    std::printf("\n");
    return 0;
}

int FolderBench(const QString& folder)
{
    // What the listing did not take is printed, not shown in a box that would wait for a click.
    const auto shown = platform::InstallMessageBoxHandler(nullptr);
    MainWindow dialog;
    const double before = ResidentBytes();
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.start();
    });
    QElapsedTimer total;
    total.start();
    sinceTick.start();
    tick.start(5);
    dialog.Lists().OpenFiles({folder});
    while (dialog.Lists().ListingFolders())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    const int entries = dialog.Lists().InputModel().rowCount();
    const double grown = PeakBytes() - before;
    std::printf("  window: %d entries in %.2f s, longest UI stall %.1f ms, peak growth %.1f MiB (the list's own "
                "entries included)",
                entries, double(total.nsecsElapsed()) / 1e9, double(longestGapNs) / 1e6, std::max(0.0, grown) / 1048576.0);
    if (entries >= 1000)
        std::printf(", %.1f bytes per entry", std::max(0.0, grown) / entries);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallQtServices();
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("list"))
        return ListBench();
    if (args.value(0) == QLatin1String("drop"))
        return DropBench(args.mid(1));
    if (args.value(0) == QLatin1String("walk") && args.size() == 2)
        return WalkBench(args[1]);
    if (args.value(0) == QLatin1String("folder") && args.size() == 2)
        return FolderBench(args[1]);
    if (args.value(0) == QLatin1String("batch") && args.size() > 2)
        return BatchBench(args[1], args.mid(2));
    std::fprintf(stderr, "usage: gui_bench list | drop FILE... | batch OUTDIR FILE... | walk FOLDER | folder FOLDER\n");
    return 2;
}
