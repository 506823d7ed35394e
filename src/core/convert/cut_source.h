#pragma once

#include <QString>

/// Why a source ends before its header, container or last page says it does, as a clause
/// ("its data chunk declares 5292000 bytes, the file holds 1999956"); empty when it is whole or
/// does not say how long it is. WAV and AIFF by their sound data chunk, MP3 by its Xing, Info
/// or VBRI header, Ogg Vorbis and Opus by their last page. Such a source converts to its last
/// sample, but it is never removed as an original: what is missing may be found again.
QString CutShortDetail(const QString& path);

/// "SOURCE is cut short (DETAIL)".
QString CutShortText(const QString& source, const QString& detail);
