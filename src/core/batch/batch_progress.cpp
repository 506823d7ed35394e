/*
 * Keeps a running sum of size times percent, from which the fraction, the whole percent and the
 * time left are derived. Reports for an index outside the batch or a file already done change
 * nothing, so a late percent cannot pull a finished file back.
 */
#include "core/batch/batch_progress.h"

#include <algorithm>
#include <cmath>

BatchProgress::BatchProgress(std::vector<int64_t> sizes)
    : m_sizes(std::move(sizes)), m_percent(m_sizes.size(), 0), m_done(m_sizes.size(), false)
{
    // An empty file still counts: it takes a moment like any other.
    for (int64_t& size : m_sizes)
        size = std::max<int64_t>(size, 1);
    for (int64_t size : m_sizes)
        m_total += size;
}

void BatchProgress::SetPercent(int index, int percent)
{
    if (index < 0 || index >= FileCount() || m_done[size_t(index)])
        return;
    Set(size_t(index), std::clamp(percent, 0, 100));
}

void BatchProgress::Set(size_t index, int percent)
{
    // Only the change is added: a file of size 200 going from 10 to 25 adds 3000.
    m_weighted += m_sizes[index] * (percent - m_percent[index]);
    m_percent[index] = percent;
}

void BatchProgress::SetDone(int index)
{
    if (index < 0 || index >= FileCount() || m_done[size_t(index)])
        return;
    m_done[size_t(index)] = true;
    // Set directly, as SetPercent now turns this file away.
    Set(size_t(index), 100);
    ++m_filesDone;
}

void BatchProgress::SetAllDone()
{
    for (int i = 0; i < FileCount(); ++i)
        SetDone(i);
}

double BatchProgress::Fraction() const
{
    if (m_total == 0)
        return 1.0;
    return std::clamp(double(m_weighted) / (100.0 * double(m_total)), 0.0, 1.0);
}

// Rounded down, so a batch with files shows 100 only once each is at 100: sizes 100 and 300 with
// the first done give 10000 / 400 = 25.
int BatchProgress::Percent() const
{
    // Whole numbers throughout: 0.58 × 100 is never 57.999… here.
    return m_total == 0 ? 100 : int(std::clamp<int64_t>(m_weighted / m_total, 0, 100));
}

std::optional<int64_t> BatchProgress::SecondsLeft(double elapsedSeconds) const
{
    const double fraction = Fraction();
    if (fraction < 0.01 || elapsedSeconds < 1.0)
        return std::nullopt;
    // 30 seconds at a fraction of 0.25 give 30 × 0.75 / 0.25 = 90.
    return int64_t(std::llround(elapsedSeconds * (1.0 - fraction) / fraction));
}

QString ClockText(int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t hours = seconds / 3600;
    const int64_t minutes = seconds / 60 % 60;
    const QString rest = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest);
    return QStringLiteral("%1:%2").arg(minutes).arg(rest);
}
