#pragma once

#include "core/base/result.h"

/// How a run ended: done, or failed with the reason in the program's words (as the log has it).
/// Runs and the batch report failures with it, never with a flag and a text kept elsewhere.
using RunResult = Result<void>;
