#pragma once

#include <QString>

#include <optional>
#include <utility>

/// A value, or the reason there is none in the program's words. What a reader, writer or codec
/// returns instead of a code, a flag and a text kept elsewhere.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    /// A failure always says why; an empty reason becomes "unknown error".
    static Result Failed(QString reason) { return Result(std::nullopt, std::move(reason)); }

    bool Ok() const { return m_value.has_value(); }
    explicit operator bool() const { return Ok(); }
    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }
    T&& operator*() && { return std::move(*m_value); }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    /// The value, or fallback when there is none.
    T ValueOr(T fallback) const& { return m_value ? *m_value : std::move(fallback); }
    T ValueOr(T fallback) && { return m_value ? std::move(*m_value) : std::move(fallback); }
    /// Why there is no value; empty when there is one.
    const QString& Reason() const { return m_reason; }

private:
    Result(std::nullopt_t, QString reason)
        : m_reason(reason.isEmpty() ? QStringLiteral("unknown error") : std::move(reason))
    {
    }

    std::optional<T> m_value;
    QString m_reason;
};

/// Done, or the reason it was not.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    static Result Done() { return Result(); }
    static Result Failed(QString reason)
    {
        Result result;
        result.m_failed = true;
        result.m_reason = reason.isEmpty() ? QStringLiteral("unknown error") : std::move(reason);
        return result;
    }

    bool Ok() const { return !m_failed; }
    explicit operator bool() const { return Ok(); }
    const QString& Reason() const { return m_reason; }

private:
    bool m_failed = false;
    QString m_reason;
};
