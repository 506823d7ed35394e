#pragma once

#include "platform/be_config.h"

#include <QDialog>

class CGeneralPage;
class CMp3EncodePage;
class COutputOptions;
class QPushButton;
class QTabWidget;

/// The options sheet: "Output Folder" edits the output options in place; "MP3 Encoder" edits a
/// copy of the encoder record that goes back only on OK.
class COptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit COptionsDlg(const QString& caption, QWidget* parent = nullptr);

    void SetEncoderSettings(const platform::BE_CONFIG& config);
    void SetOutputOptions(COutputOptions* options);
    void GetEncoderSettings(platform::BE_CONFIG& config);

    CGeneralPage* GeneralPage() const { return m_general; }
    CMp3EncodePage* EncodePage() const { return m_encode; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* OkButton() const { return m_ok; }

    /// Both pages write back as the sheet closes, whichever way it closes.
    void done(int result) override;

private:
    CGeneralPage* m_general;
    CMp3EncodePage* m_encode;
    QTabWidget* m_tabs;
    QPushButton* m_ok;
    platform::BE_CONFIG m_config{};
};
