#pragma once

#include <QString>

#include <utility>

/// How a run ended: done, or failed with the reason in the program's words (as the log has it).
/// Runs and the batch report failures with it, never with a flag and a text kept elsewhere.
class [[nodiscard]] RunResult {
public:
    static RunResult Done() { return RunResult(); }
    /// A failure always says why; an empty reason becomes "unknown error".
    static RunResult Failed(QString reason)
    {
        RunResult result;
        result.m_failed = true;
        result.m_reason = reason.isEmpty() ? QStringLiteral("unknown error") : std::move(reason);
        return result;
    }

    bool Ok() const { return !m_failed; }
    explicit operator bool() const { return Ok(); }
    /// Why it failed; empty when it did not.
    const QString& Reason() const { return m_reason; }

private:
    RunResult() = default;

    bool m_failed = false;
    QString m_reason;
};
