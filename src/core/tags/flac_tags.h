#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace platform {

/// A FLAC file's Vorbis comments and pictures as libFLAC's metadata interface reads them, for the
/// files TagLib refuses (a metadata block of a type it does not know, say).
struct FlacTags {
    std::vector<std::pair<QString, QString>> comments;  // field names in upper case
    struct Picture {
        int type = 0;  // 3: front cover
        QString mime;
        QByteArray data;
        QString description = {};
        int width = 0;
        int height = 0;
        int depth = 0;
        int colors = 0;
    };
    std::vector<Picture> pictures;
};

/// Fails, saying why, when libFLAC cannot read the file's metadata.
Result<FlacTags> ReadFlacTags(const QString& path, bool ogg);

}  // namespace platform
