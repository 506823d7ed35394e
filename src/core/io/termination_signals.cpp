#include "core/io/termination_signals.h"

#include "core/io/temporary_files.h"

#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_pending{0};

[[noreturn]] void EndNow(int signal)
{
    RemoveTemporaryOutputsInFlight();
    // Re-raised with the default action, so that the parent sees the signal as the cause.
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // blocked while its handler runs
    ::raise(signal);
    ::_exit(128 + signal);
}

void EndingHandler(int signal)
{
    EndNow(signal);
}

void DeliveringHandler(int signal)
{
    if (g_pending.fetch_add(1) > 0 || g_pipe[1] < 0)
        EndNow(signal);
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

void Install(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int signal : kTerminationSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : kTerminationSignals)
        ::sigaction(signal, &action, nullptr);
    // Past a file-size limit a write fails like one on a full disk, instead of killing the
    // process with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void EndOnTerminationSignals()
{
    Install(EndingHandler);
}

void DeliverTerminationSignals(QObject* context, std::function<void()> onSignal)
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        EndOnTerminationSignals();  // no pipe: still never leave a half-written file behind
        return;
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);  // owned by context
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onSignal = std::move(onSignal)] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        onSignal();
    });
    Install(DeliveringHandler);
}

}  // namespace platform
