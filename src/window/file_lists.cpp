// The input and output lists' commands: adding, dropping, deleting, opening a converted file's folder.
#include "engine/log.h"
#include "engine/settings.h"
#include "file_entry.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"
#include "platform/shell.h"
#include "quillet_dlg.h"
#include "skin/wav_list_ctrl.h"

#include <QFile>
#include <QFileInfo>

// With several rows selected this is the last of them; a negative result means none.
int CQuilletDlg::SelectedEntry(const CWavListCtrl* list)
{
    return list->GetLastSelected();
}

// Returns the new row, or -1 when the same path is already listed. Paths are compared as exact
// text, and each duplicate brings its own message box.
int CQuilletDlg::AddFileEntry(const QString& path)
{
    for (int i = 0; i < m_inputList->GetItemCount(); ++i) {
        if (m_inputList->GetItemData(i) == path) {
            platform::ShowMessage(QStringLiteral("The file %1 is already in the list.").arg(path), m_title);
            return -1;
        }
    }
    const int item = m_inputList->InsertItem(m_inputList->GetItemCount(), QFileInfo(path).fileName());
    m_inputList->SetItemText(item, 1, SizeText(path));
    m_inputList->SetItemText(item, 2, TimeText(path));
    // The full path is the entry's identity: the duplicate test above, playing, deleting and
    // converting all go by it. The first column shows the bare file name, which files of different
    // folders may share.
    m_inputList->SetItemData(item, path);
    m_inputList->EnsureVisible(item);  // a new entry below the visible rows would seem lost
    return item;
}

void CQuilletDlg::OnAddFiles()
{
    platform::OpenFilesRequest request;
    request.filters = {QStringLiteral("MP3 Files (*.mp3 *.MP3)"), QStringLiteral("Wave Files (*.wav *.WAV)")};
    QString remembered;
    ReadSettingString(QStringLiteral("DefaultSelectExt"), remembered);
    // Text that is not a number becomes 0.
    request.filterIndex = remembered.toInt();
    const platform::OpenFilesAnswer answer = platform::OpenFiles(request);
    if (!answer.accepted) {
        WriteLog(QStringLiteral("Add dialog canceled."));
        return;
    }
    // The old selection goes only once the dialog is accepted, so a canceled one leaves it as it
    // was. The walk runs from the last selected row upwards, and each step looks only above the
    // row just cleared.
    for (int i = m_inputList->GetLastSelected(); i >= 0; i = m_inputList->GetPrevSelected(i))
        m_inputList->SetItemSelected(i, false);
    m_filterIndex = answer.filterIndex;
    WriteLogInt("default index: %d", m_filterIndex);
    WriteSettingString(QStringLiteral("DefaultSelectExt"), QString::number(m_filterIndex));

    int lastAdded = -1;
    for (const QString& path : answer.files) {
        const int item = AddFileEntry(path);
        if (item >= 0) {
            WriteLogStrings("File is added: %s, %s", QFileInfo(path).fileName(), path);
            lastAdded = item;
        }
    }
    // Of several new files only the last is selected. If all were duplicates, nothing is selected
    // now.
    if (lastAdded >= 0)
        m_inputList->SetItemSelected(lastAdded, true);
}

int CQuilletDlg::OnFilesDropped(int count)
{
    if (count <= 0)
        return 0;
    for (int i = m_inputList->GetLastSelected(); i >= 0; i = m_inputList->GetPrevSelected(i))
        m_inputList->SetItemSelected(i, false);
    int lastAdded = -1;
    for (int k = 0; k < count; ++k) {
        QString path;
        // The event carries just a count; the paths are fetched from the list by index, and an
        // index that yields none is skipped.
        if (m_inputList->GetDroppedFile(k, path)) {
            const int item = AddFileEntry(path);
            if (item >= 0)
                lastAdded = item;
        }
    }
    if (lastAdded >= 0)
        m_inputList->SetItemSelected(lastAdded, true);
    return 0;
}

void CQuilletDlg::OnDeleteFiles()
{
    // One call works on one list: the input list if anything is selected there, otherwise the
    // output list.
    CWavListCtrl* list = m_inputList->GetLastSelected() >= 0    ? m_inputList
                         : m_outputList->GetLastSelected() >= 0 ? m_outputList
                                                                : nullptr;
    if (!list)
        return;
    QStringList paths;
    // The paths are collected before anything is deleted, because a deletion shifts the rows below
    // it and may change the selection that this walk follows.
    for (int i = list->GetLastSelected(); i >= 0; i = list->GetPrevSelected(i))
        paths << list->GetItemData(i);
    for (const QString& path : paths) {
        // Each row is looked up afresh by its path, so row numbers from before an earlier deletion
        // are not used.
        const int item = list->FindItemByData(path);
        if (item >= 0)
            list->DeleteItem(item);
    }
}

int CQuilletDlg::OnOutputDoubleClick()
{
    const int item = SelectedEntry(m_outputList);
    if (item < 0)
        return 0;
    const QString path = m_outputList->GetItemData(item);
    // The file is opened only to find out whether it can still be read; if not, the system's
    // reason is shown instead of the folder.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::ShowMessage(QStringLiteral("%1: %2").arg(path, file.errorString()), m_title);
        return 0;
    }
    file.close();
    platform::ExploreFolder(QFileInfo(path).absolutePath());
    return 0;
}
