// Timings of the window's own work, run offscreen:
//   gui_bench list                 appending and painting 100,000 list entries
//   gui_bench drop FILE...         one drop of many files on the input list
//   gui_bench batch OUTDIR FILE... one WAV to MP3 job through the workers, start to completion,
//                                  with the longest wait of the UI thread and the peak memory
#include "skin/wav_list_ctrl.h"
#include "window/qt_services.h"
#include "window/quillet_dlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

namespace {

int ListBench()
{
    QWidget parent;
    parent.resize(400, 300);
    auto* list = new CWavListCtrl(&parent);
    list->InitSkin(true, QString(), nullptr);
    for (int c = 0; c < 3; ++c)
        list->InsertColumn(c, QStringLiteral("C%1").arg(c), 100);
    list->resize(360, 260);
    parent.show();
    QElapsedTimer timer;
    std::printf("  items   append µs/item   paint ms   scroll-to-end ms\n");
    for (int block = 0; block < 10; ++block) {
        timer.start();
        const int base = list->GetItemCount();
        for (int i = 0; i < 10000; ++i) {
            const int item = list->InsertItem(base + i, QStringLiteral("file %1.mp3").arg(base + i));
            list->SetItemText(item, 1, QStringLiteral("3.52 MB"));
            list->SetItemText(item, 2, QStringLiteral("04:10"));
            list->SetItemData(item, QStringLiteral("/music/file %1.mp3").arg(base + i));
        }
        const double appendUs = double(timer.nsecsElapsed()) / 1000.0 / 10000.0;
        timer.start();
        list->grab();
        const double paintMs = double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        list->EnsureVisible(list->GetItemCount() - 1);
        list->grab();
        const double scrollMs = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%7d   %14.2f   %8.2f   %16.2f\n", list->GetItemCount(), appendUs, paintMs, scrollMs);
    }
    return 0;
}

int DropBench(const QStringList& files)
{
    CQuilletDlg dialog;
    QElapsedTimer timer;
    timer.start();
    const int accepted = dialog.InputList()->AcceptDroppedFiles(files);
    std::printf("  dropped %d files: %.1f ms (%.3f ms per file), %d entries\n", accepted,
                double(timer.nsecsElapsed()) / 1e6, double(timer.nsecsElapsed()) / 1e6 / accepted,
                dialog.InputList()->GetItemCount());
    return 0;
}

int BatchBench(const QString& outDir, const QStringList& files)
{
    CQuilletDlg dialog;
    for (const QString& f : files)
        dialog.AddFileEntry(f);
    for (int i = 0; i < dialog.InputList()->GetItemCount(); ++i)
        dialog.InputList()->SetItemSelected(i, true);
    dialog.OutputOptions().SetOutputOpt(1);
    dialog.OutputOptions().SetOutputPath(outDir);
    dialog.OutputOptions().SetPromptForOverwrite(0);
    dialog.OutputOptions().SetOutputOpen(0);
    dialog.OutputOptions().SetPlaySound(0);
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
    dialog.OnWavToMp3();
    sinceTick.start();
    tick.start(5);
    while (dialog.JobRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // sleeps, as the window does
    tick.stop();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(
        stderr, "  %lld files in %.2f s, %d at once: longest UI stall %.1f ms, peak memory %.1f MiB\n",
        static_cast<long long>(files.size()), double(total.nsecsElapsed()) / 1e9,
        dialog.OutputOptions().WorkerCount(), double(longestGapNs) / 1e6, double(usage.ru_maxrss) / 1024.0);
    return dialog.OutputList()->GetItemCount() == files.size() ? 0 : 1;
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
    if (args.value(0) == QLatin1String("batch") && args.size() > 2)
        return BatchBench(args[1], args.mid(2));
    std::fprintf(stderr, "usage: gui_bench list | drop FILE... | batch OUTDIR FILE...\n");
    return 2;
}
