#pragma once

#include <csignal>
#include <functional>

class QObject;

namespace platform {

/// The signals that end the program cleanly.
inline constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

/// SIGTERM, SIGINT and SIGHUP remove the temporary outputs still being written and end the
/// process with the signal's own status (for the command-line tool).
void EndOnTerminationSignals();

/// SIGTERM, SIGINT and SIGHUP call onSignal in context's thread, from its event loop (for the
/// window, which closes as its close button does). A second signal while the first is still
/// being handled ends the process at once, as EndOnTerminationSignals does.
void DeliverTerminationSignals(QObject* context, std::function<void()> onSignal);

}  // namespace platform
