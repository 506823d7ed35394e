#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

/// UTF-8 bytes of text, cut at a character boundary so that they fit maxBytes.
QByteArray ToUtf8Limited(const QString& text, qsizetype maxBytes);

/// Windows-1252 bytes of text, '?' for every character the code page cannot hold.
QByteArray ToWindows1252(const QString& text);
/// Text from Windows-1252 bytes; the five bytes the code page leaves undefined map to U+FFFD.
QString FromWindows1252(const QByteArray& bytes);

/// A registry string's data: UTF-16LE units and a terminating NUL.
QByteArray ToUtf16Data(const QString& text);
/// The text of UTF-16LE data up to its first NUL (or its end); an odd last byte is ignored.
QString FromUtf16Data(const char* data, qsizetype bytes);

}  // namespace platform
