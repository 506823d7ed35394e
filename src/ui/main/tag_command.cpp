// The Info command: the tag editor for the one selected MP3 entry.
#include "core/io/messagebox.h"
#include "core/io/source_type.h"
#include "core/tags/tag_writer.h"
#include "ui/main/file_table_model.h"
#include "ui/main/given_paths.h"
#include "ui/main/list_controller.h"
#include "ui/main/list_selection.h"
#include "ui/tageditor/tag_editor_dialog.h"

void ListController::EditSelectedTags()
{
    QString path;
    for (const ListSide side : {ListSide::Input, ListSide::Output}) {
        const std::vector<int> rows = SelectedRows(Selection(side));
        if (rows.empty())
            continue;
        if (rows.size() > 1) {
            platform::ShowMessage(QStringLiteral("Please select only one file."), m_title);
            return;
        }
        path = Model(side).PathAt(rows.front());
        break;
    }
    if (path.isEmpty()) {
        platform::ShowMessage(QStringLiteral("No file(s) selected."), m_title);
        return;
    }
    EditTags(path);
}

void ListController::EditTags(const QString& path)
{
    // By its content: a FLAC named .mp3 would be broken by a tag appended to it, and an MP3
    // named .wav takes one. What is no regular file (a FIFO) is never opened here, where opening
    // could block: its name says all there is.
    QString reason = platform::SpecialFileKind(path);
    const platform::SourceType kind = reason.isEmpty() ? platform::KindOf(path) : platform::KindByName(path);
    if (kind != platform::SourceType::Mp3 && platform::KindByName(path) != platform::SourceType::Mp3) {
        // Silence here would look like a dead button.
        platform::ShowMessage(QStringLiteral("Only MP3 files carry ID3v1 tags."), m_title);
        return;
    }
    // What only claims to be an MP3 is refused below, saying what it is.
    const Result<void> mpeg = !reason.isEmpty()
                                  ? Result<void>::Failed(QStringLiteral("it is %1, not an MP3 file").arg(reason))
                                  : HoldsMpegAudio(path);
    if (!mpeg) {
        platform::ShowMessage(QStringLiteral("%1\n%2").arg(path, mpeg.Reason()), m_title);
        return;
    }
    TagEditorDialog editor(path, m_title);
    if (editor.Readable())
        editor.exec();
}
