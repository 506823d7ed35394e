#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

/// UTF-8 bytes of text, cut at a character boundary so that they fit maxBytes.
QByteArray ToUtf8Limited(const QString& text, qsizetype maxBytes);

/// Text from outside (a file's name, a tag, an encoder's string) made safe to show on a terminal
/// or in the log: control characters, which could move the cursor, hide what follows or start a
/// forged line, become \xNN (below 0x80) or \uNNNN (C1 controls, line and paragraph separators,
/// bidirectional overrides); everything else stays as it is.
QString EscapedControls(const QString& text);
/// The same for a text of several lines of our own making (a message box's): its line breaks
/// stay, everything else is escaped.
QString EscapedControlsKeepingLines(const QString& text);
/// Whether EscapedControls would change the character.
bool IsControlToEscape(char32_t c);

/// Windows-1252 bytes of text, '?' for every character the code page cannot hold.
QByteArray ToWindows1252(const QString& text);
/// Text from Windows-1252 bytes; the five bytes the code page leaves undefined map to U+FFFD.
QString FromWindows1252(const QByteArray& bytes);

/// A registry string's data: UTF-16LE units and a terminating NUL.
QByteArray ToUtf16Data(const QString& text);
/// The text of UTF-16LE data up to its first NUL (or its end); an odd last byte is ignored.
QString FromUtf16Data(const char* data, qsizetype bytes);

}  // namespace platform
