// A second process for the termination tests: threads that make, write, commit and discard
// temporary outputs and scratch files as fast as they can, so that a signal lands at every
// moment of a temporary file's life, its first instant included. Says "ready" once every
// thread has been round its loop; the termination signal then ends it.
#include "core/io/output_file.h"
#include "core/io/scratch_file.h"
#include "core/io/termination_signals.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 3;
    platform::EndOnTerminationSignals();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    constexpr int kThreads = 4;
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const QString target = QDir(folder).filePath(QStringLiteral("out%1.wav").arg(t));
            for (unsigned round = 0;; ++round) {
                platform::OutputFile out;
                if (out.Open(target) && out.Write("bytes", 5) && round % 2 == 0)
                    out.Commit();  // the other rounds are discarded by the destructor
                platform::ScratchFile scratch;
                if (scratch.Open())
                    scratch.File().write("bytes", 5);
                if (round == 0)
                    started.fetch_add(1);
            }
        });
    }
    while (started.load() < kThreads)
        std::this_thread::yield();
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::thread& thread : threads)
        thread.join();  // never: the signal ends the process
    return 0;
}
