#pragma once

#include "core/base/conversion.h"

#include <QString>

struct BatchCounts;

// What the status line says. The skin's button faces name MP3 whatever the options sheet
// chose, so the line names the format a batch makes.

/// Before any batch: how to start one, and what the encode button makes when that is not MP3
/// (short enough for the line: "Select files: WAV → MP3 makes FLAC").
QString StatusHintText(Conversion chosen);
/// A running batch: "To FLAC: 2 of 5 files done – 40% – 0:12 left" (timeLeft may be empty).
QString StatusProgressText(Conversion making, int filesDone, int fileCount, int percent,
                           const QString& timeLeft);
/// A batch's result: "4 converted to FLAC, 1 failed", "Canceled: …" when it was cancelled.
QString StatusResultText(Conversion made, const BatchCounts& counts, bool cancelled);
