#pragma once

#include <QString>

#include <taglib/tstring.h>

// Texts between Qt and TagLib, always through UTF-8.

inline QString ToQString(const TagLib::String& text)
{
    return QString::fromStdString(text.to8Bit(true));
}

inline TagLib::String ToTagString(const QString& text)
{
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}
