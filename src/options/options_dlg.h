#pragma once

#include "engine/encoder_settings.h"
#include "engine/output_options.h"

#include <QDialog>

class CFormatsPage;
class CGeneralPage;
class CMp3EncodePage;
class QPushButton;
class QTabWidget;

/// The options sheet. Both pages edit copies: OK hands the output options back into the
/// window's record (and the encoder record through GetEncoderSettings); Cancel changes nothing.
class COptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit COptionsDlg(const QString& caption, QWidget* parent = nullptr);

    void SetEncoderSettings(const EncoderSettings& settings);
    /// The record OK writes into (not owned); the pages edit a copy of it.
    void SetOutputOptions(COutputOptions* options);
    void GetEncoderSettings(EncoderSettings& settings);

    CGeneralPage* GeneralPage() const { return m_general; }
    CMp3EncodePage* EncodePage() const { return m_encode; }
    CFormatsPage* FormatsPage() const { return m_formats; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* OkButton() const { return m_ok; }

    /// OK takes both pages' values; Cancel, Escape or closing the sheet drops them.
    void done(int result) override;

protected:
    /// The sheet opens with its focus on the output page's choice, and shows it.
    void showEvent(QShowEvent* event) override;

private:
    CGeneralPage* m_general;
    CMp3EncodePage* m_encode;
    CFormatsPage* m_formats;
    QTabWidget* m_tabs;
    QPushButton* m_ok;
    EncoderSettings m_settings;
    COutputOptions m_options;
    COutputOptions* m_target = nullptr;
    bool m_focusPlaced = false;
    bool m_accepted = false;  // OK was pressed: the formats page's values are taken
};
