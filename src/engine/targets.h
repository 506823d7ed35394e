#pragma once

#include "engine/claimed_files.h"
#include "engine/conversion.h"
#include "engine/output_options.h"

#include <QString>

/// The target of a source: the output folder (or the source's own folder) and the source's
/// base name with the conversion's extension. Empty folder when the source's folder is unknown.
QString TargetFolder(const QString& source, const COutputOptions& options);
QString TargetName(const QString& source, Conversion conversion);
/// target, or when an earlier file of the batch claimed it, the first free "name (n).ext" beside
/// it (logged), so that no file of a batch overwrites another's output.
QString FreeTarget(const QString& target, const ClaimedFiles& claimed);
