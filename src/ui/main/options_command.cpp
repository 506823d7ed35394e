// The Options command: the sheet edits copies of the output options and the encoder settings;
// OK takes both back and saves them, Cancel leaves the window's own as they were.
#include "core/batch/batch_model.h"
#include "core/settings/settings.h"
#include "ui/options/options_sheet.h"
#include "ui/main/main_window.h"
#include "ui/skin/skin_layout.h"

void MainWindow::OnOptions()
{
    OptionsSheet sheet(QStringLiteral("Options"), this);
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
