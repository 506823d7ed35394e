// The Options command: the sheet edits copies of the output options and the encoder settings;
// OK takes both back and saves them, Cancel leaves the window's own as they were.
#include "engine/batch_model.h"
#include "engine/settings.h"
#include "options/options_dlg.h"
#include "quillet_dlg.h"
#include "skin/skin_layout.h"

void CQuilletDlg::OnOptions()
{
    COptionsDlg sheet(QStringLiteral("Options"), this);
    sheet.SetEncoderSettings(m_encoderSettings);
    sheet.SetOutputOptions(m_outputOptions.get());
    if (sheet.exec() != QDialog::Accepted)
        return;
    sheet.GetEncoderSettings(m_encoderSettings);
    SaveOutputOptions(*m_outputOptions);
    SaveEncoderSettings(m_encoderSettings);
    // The encode button names the format chosen (a running batch's shows Cancel).
    if (!m_batch->Running())
        ShowButtonFaces(skin_layout::kIdWavToMp3, false);
}
