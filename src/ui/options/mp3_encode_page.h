#pragma once

#include "core/settings/encoder_settings.h"

#include <QWidget>

#include <array>

class OutputSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;

/// The bit rate of a slider position (0 to 13), 0 for any other position.
int PositionToBitRate(int position);
/// The slider position of a bit rate, 0 for a rate outside the table.
int BitRateToPosition(int kbps);

/// The "MP3 Encoder" page: edits its own copy of the encoder settings. Its controls take the
/// copy's values the first time the page is shown; only then is anything written back.
class Mp3OptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit Mp3OptionsPage(QWidget* parent = nullptr);

    void SetEncoderSettings(const EncoderSettings& settings);
    void GetEncoderSettings(EncoderSettings& settings) const;
    /// The output options whose CopyTags, ReplayGain and ID3v2Version values the page's "Copy
    /// tags", "Write ReplayGain tags" and "ID3v2 version" controls edit (the sheet's copy, as the
    /// other page edits the rest).
    void SetOutputOptions(OutputSettings* options);
    /// Fills the controls from the copy (the first showing of the page).
    void Initialise();
    bool Initialised() const { return m_initialised; }
    /// Takes the controls' values into the copy (the sheet closing by OK).
    void WriteBack();

    QSlider* BitRateSlider() const { return m_bitRate; }
    QSlider* MaxBitRateSlider() const { return m_maxBitRate; }
    QSlider* QualitySlider() const { return m_quality; }
    QLabel* BitRateLabel() const { return m_bitRateLabel; }
    QLabel* MaxBitRateLabel() const { return m_maxBitRateLabel; }
    QLabel* QualityLabel() const { return m_qualityLabel; }
    /// The captions, values and hint of the VBR sliders, enabled with them.
    const std::array<QLabel*, 5>& VbrLabels() const { return m_vbrLabels; }
    QRadioButton* ModeRadio(int mode) const { return m_modes[mode]; }
    QCheckBox* VbrCheck() const { return m_vbr; }
    QCheckBox* VbrHeaderCheck() const { return m_vbrHeader; }
    QCheckBox* FlagCheck(int index) const { return m_flags[index]; }  // CRC, Copyright, Original, Private
    QCheckBox* CopyTagsCheck() const { return m_copyTags; }
    QCheckBox* ReplayGainCheck() const { return m_replayGain; }
    QCheckBox* NoReservoirCheck() const { return m_noReservoir; }
    /// The bit rates a VBR encode will use, enabled with the VBR sliders.
    QLabel* RangeLabel() const { return m_rangeLabel; }
    /// The ID3v2 version of the tags written (items hold 3 and 4 as their data).
    QComboBox* Id3v2VersionBox() const { return m_id3v2Version; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnBitRateMoved(int position);
    void UpdateLabels();
    /// Names each value label after its slider and its value, for assistive technology.
    void NameValueLabels();
    void UpdateEnabling();
    void OnVbrClicked();
    /// With VBR on, a maximum not above the bit rate goes to the highest rate.
    void LiftMaximum();

    EncoderSettings m_settings;
    bool m_initialised = false;
    QSlider* m_bitRate;
    QLabel* m_bitRateLabel;
    QRadioButton* m_modes[4];
    QCheckBox* m_vbr;
    QCheckBox* m_vbrHeader;
    QSlider* m_maxBitRate;
    QLabel* m_maxBitRateLabel;
    QSlider* m_quality;
    QLabel* m_qualityLabel;
    std::array<QLabel*, 5> m_vbrLabels{};
    QLabel* m_rangeLabel;
    QCheckBox* m_flags[4];
    QCheckBox* m_noReservoir;
    QCheckBox* m_copyTags;
    QCheckBox* m_replayGain;
    QComboBox* m_id3v2Version;
    OutputSettings* m_options = nullptr;
};
