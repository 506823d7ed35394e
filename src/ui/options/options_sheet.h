#pragma once

#include "core/settings/encoder_settings.h"
#include "core/settings/output_options.h"

#include <QDialog>

class FormatsOptionsPage;
class GeneralOptionsPage;
class Mp3OptionsPage;
class QPushButton;
class QTabWidget;

/// The options sheet. Both pages edit copies: OK hands the output options back into the
/// window's record (and the encoder record through GetEncoderSettings); Cancel changes nothing.
class OptionsSheet : public QDialog {
    Q_OBJECT
public:
    explicit OptionsSheet(const QString& caption, QWidget* parent = nullptr);

    void SetEncoderSettings(const EncoderSettings& settings);
    /// The record OK writes into (not owned); the pages edit a copy of it.
    void SetOutputOptions(OutputSettings* options);
    void GetEncoderSettings(EncoderSettings& settings);

    GeneralOptionsPage* GeneralPage() const { return m_general; }
    Mp3OptionsPage* EncodePage() const { return m_encode; }
    FormatsOptionsPage* FormatsPage() const { return m_formats; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* OkButton() const { return m_ok; }

    /// OK takes both pages' values; Cancel, Escape or closing the sheet drops them.
    void done(int result) override;

protected:
    /// The sheet opens with its focus on the output page's choice, and shows it.
    void showEvent(QShowEvent* event) override;

private:
    GeneralOptionsPage* m_general;
    Mp3OptionsPage* m_encode;
    FormatsOptionsPage* m_formats;
    QTabWidget* m_tabs;
    QPushButton* m_ok;
    EncoderSettings m_settings;
    OutputSettings m_options;
    OutputSettings* m_target = nullptr;
    bool m_focusPlaced = false;
    bool m_accepted = false;  // OK was pressed: the formats page's values are taken
};
