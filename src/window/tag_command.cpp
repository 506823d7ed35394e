// The Info command: the tag editor for the one selected MP3 entry.
#include "platform/messagebox.h"
#include "quillet_dlg.h"
#include "skin/wav_list_ctrl.h"
#include "tageditor/id3_dlg.h"

void CQuilletDlg::OnTagEditor()
{
    CWavListCtrl* list = nullptr;
    // The input list comes first, so a selection in the output list counts only when the input
    // list has none.
    for (CWavListCtrl* candidate : {m_inputList, m_outputList}) {
        const int item = candidate->GetLastSelected();
        if (item < 0)
            continue;
        // With rows 2 and 5 selected, item is 5 and this finds 2, so more than one file is
        // selected.
        if (candidate->GetPrevSelected(item) >= 0) {
            platform::ShowMessage(QStringLiteral("Please select only one file."), m_title);
            return;
        }
        list = candidate;
        break;
    }
    if (!list) {
        platform::ShowMessage(QStringLiteral("No file(s) selected."), m_title);
        return;
    }
    const QString path = list->GetItemData(list->GetLastSelected());
    if (!path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) {
        // Silence here would look like a dead button.
        platform::ShowMessage(QStringLiteral("Only MP3 files carry ID3v1 tags."), m_title);
        return;
    }
    CID3Dlg editor(path, m_title);
    // The editor has to report its file readable before it is shown; otherwise the command ends
    // here without a message of its own.
    if (editor.Readable())
        editor.exec();
}
