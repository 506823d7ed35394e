#pragma once

#include <Qt>

/// What a row's glyph and text colour say about its file: where it stands in a batch, or what
/// the player does with it.
enum class RowMark : int {
    None = 0,
    Queued,
    Converting,  // no glyph: the progress bar along the row's foot shows it
    Converted,
    Failed,
    Skipped,
    Stopped,  // not converted because the batch was cancelled
    Playing,
    Paused,
    Ended,
};

/// The item-data roles a skinned list reads from its model, besides Qt::DisplayRole (the text of
/// each column), Qt::ToolTipRole (the row's tooltip) and Qt::AccessibleDescriptionRole (the
/// row's status in words), which the model builds. The roles of a row are read from its first
/// column.
namespace list_roles {

enum Role : int {
    Path = Qt::UserRole + 1,  // QString: the file's path
    Progress,                 // int: 0 to 100 while the file is converted, -1 otherwise
    Mark,                     // int: a RowMark
};

}  // namespace list_roles
