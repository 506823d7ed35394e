#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QString>

/// A CUE sheet's text, read line by line and written again as the few lines libcue is asked
/// about (FILE, TRACK, INDEX, ISRC, TITLE, PERFORMER, SONGWRITER, GENRE, REM DATE and GENRE),
/// quoted and spelled so that its parser never meets a line it cannot read: it prints every
/// such line on standard error and keeps going, or gives up with no reason. Keywords are read
/// in any case, a value without quotes runs to the end of its line, and lines of no use to a
/// converter (FLAGS, PREGAP, CATALOG, comments, unknown commands) are left out. Refused, with
/// the line and what is wrong with it, where a track could not be cut as the sheet means it: a
/// TRACK or INDEX line that cannot be read, a track before any FILE, a track without INDEX 01,
/// no track at all.
Result<QByteArray> CleanCueText(const QString& text);
