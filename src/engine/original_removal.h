#pragma once

#include "platform/output_file.h"

#include <QString>

#include <optional>
#include <vector>

/// A source whose run succeeded, and its target as the run left it.
struct ConvertedSource {
    QString source;
    QString target;
    std::optional<platform::FileIdentity> written;
    /// The target check the worker made (TargetCheckProblem: empty when it passed); nothing when
    /// it made none, and then deleting makes it.
    std::optional<QString> checkProblem;
};
/// Where a converted source goes: to the Trash, kept where there is none; or deleted for good,
/// which only an explicit request of the command line asks for.
enum class OriginalRemoval { ToTrash, Permanently };
/// What became of a converted source.
struct RemovalResult {
    bool gone = false;
    /// Why it stays, when it does: "no Trash on /media/x", or that its output did not check out.
    QString keptBecause;
    bool noTrash = false;  // it stays only because no Trash can take it
};
/// Moves a converted source to the user's Trash (or deletes it, when asked to), but only while
/// its target is still the file its run wrote and after the target passed its check
/// (TargetCheckProblem); logs why it keeps one.
RemovalResult DeleteConvertedSource(const ConvertedSource& converted,
                                    OriginalRemoval how = OriginalRemoval::ToTrash);
/// One line on the sources a batch kept instead of removing ("kept 1 original: no Trash on
/// /media/x"), the Trash-less ones told by place; empty when none was kept.
QString KeptOriginalsText(const std::vector<RemovalResult>& results);
