#pragma once

#include <QString>

#include <functional>

// The diagnostic log: <data>/Quorbel/Wendrake/log.txt, one line per call, CR LF line ends,
// always appended, never truncated. Safe to call from any thread.

/// Finds the log's place and makes sure its folders and the file exist. Reports nothing.
void InitLog();
/// The path InitLog settled on; empty before it ran.
QString LogPath();
/// Appends one line, cut at a character boundary to 1,023 bytes of UTF-8.
void WriteLog(const QString& text);
/// Also hands every line to echo (any thread; empty to stop). The command-line tool shows the
/// log's reasons on standard error this way.
void SetLogEcho(std::function<void(const QString&)> echo);
/// Formats a text with one %d.
void WriteLogInt(const char* format, int value);
/// Formats a text with two %s; callers with one text pass an empty second one.
/// Returns the line it wrote.
QString WriteLogStrings(const char* format, const QString& first, const QString& second);
