/*
 * Builds the status line's wording for the time before, during and after a batch from the values
 * passed in, keeping no state.
 */
#include "ui/main/status_texts.h"

#include "core/batch/batch_model.h"

QString StatusHintText(Conversion chosen)
{
    if (chosen == Conversion::ToMp3)
        return QStringLiteral("Select files, then WAV \u2192 MP3 or MP3 \u2192 WAV");
    return QStringLiteral("Select files: WAV \u2192 MP3 makes %1").arg(FormatName(chosen));
}

QString StatusProgressText(Conversion making, int filesDone, int fileCount, int percent,
                           const QString& timeLeft)
{
    // The percent sign after %4 has no digit behind it, so arg() leaves it standing: 40 gives
    // "40%".
    QString text = QStringLiteral("To %1: %2 of %3 files done \u2013 %4%")
                       .arg(FormatName(making))
                       .arg(filesDone)
                       .arg(fileCount)
                       .arg(percent);
    if (!timeLeft.isEmpty())
        text += QStringLiteral(" \u2013 ") + timeLeft;
    return text;
}

QString StatusResultText(Conversion made, const BatchCounts& counts, bool cancelled)
{
    // The converted count shows even when it is zero, the other counts only above zero: "0
    // converted to FLAC, 2 failed".
    QString text = QStringLiteral("%1 converted to %2").arg(counts.converted).arg(FormatName(made));
    if (counts.failed > 0)
        text += QStringLiteral(", %1 failed").arg(counts.failed);
    if (counts.skipped > 0)
        text += QStringLiteral(", %1 skipped").arg(counts.skipped);
    return cancelled ? QStringLiteral("Canceled: ") + text : text;
}
