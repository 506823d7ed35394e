#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

/// The progress of a whole batch, each file weighted by its source's size: a file that is done
/// (converted, failed or skipped) counts whole, a file in work by its percent. One thread only.
class BatchProgress {
public:
    /// sizes: the sources' sizes in bytes, by their index in the batch.
    explicit BatchProgress(std::vector<int64_t> sizes);

    void SetPercent(int index, int percent);
    void SetDone(int index);
    /// Marks every file done (the batch ended).
    void SetAllDone();

    int FilesDone() const { return m_filesDone; }
    int FileCount() const { return int(m_sizes.size()); }
    /// 0 to 1.
    double Fraction() const;
    /// Whole percent, 0 to 100.
    int Percent() const;
    /// Seconds left from the time elapsed so far, once enough is done to tell (1 % and a second);
    /// nullopt before.
    std::optional<int64_t> SecondsLeft(double elapsedSeconds) const;

private:
    std::vector<int64_t> m_sizes;
    std::vector<int> m_percent;  // 0 to 100 per file; 100 when done
    std::vector<bool> m_done;
    /// Sets a file's percent, keeping m_weighted: a batch of many files is not summed again at
    /// every report.
    void Set(size_t index, int percent);

    int64_t m_total = 0;
    int64_t m_weighted = 0;  // each file's size × its percent, summed
    int m_filesDone = 0;
};

/// "1:10" for 70 seconds, "1:02:03" from an hour on.
QString ClockText(int64_t seconds);
