#pragma once

#include "core/base/result.h"

/// How a run ended: done, or failed with the reason in the program's words (as the log has it).
/// Runs and the batch report failures with it, never with a flag and a text kept elsewhere.
using RunResult = Result<void>;

/// The failures every run can meet, as the log says them.
inline QString CannotRead(const QString& what, const QString& why)
{
    return QStringLiteral("Cannot read %1: %2").arg(what, why);
}
inline QString CannotWrite(const QString& what, const QString& why)
{
    return QStringLiteral("Cannot write %1: %2").arg(what, why);
}
