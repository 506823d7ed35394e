#pragma once

#include "core/settings/encoder_settings.h"

#include <QWidget>

class QComboBox;
class QSpinBox;

/// The "Formats" page: what the encode button makes ("Output format") and the settings of
/// FLAC, Opus and Ogg Vorbis. Edits the sheet's copy of the encoder settings.
class FormatsOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit FormatsOptionsPage(QWidget* parent = nullptr);

    /// The controls take these settings' values.
    void SetEncoderSettings(const EncoderSettings& settings);
    /// Puts the controls' values into settings (the sheet closing by OK); the rest stays.
    void WriteInto(EncoderSettings& settings) const;

    QComboBox* FormatCombo() const { return m_format; }
    QSpinBox* FlacLevelSpin() const { return m_flacLevel; }
    QSpinBox* OpusBitRateSpin() const { return m_opusBitRate; }
    QSpinBox* VorbisQualitySpin() const { return m_vorbisQuality; }

private:
    QComboBox* m_format;
    QSpinBox* m_flacLevel;
    QSpinBox* m_opusBitRate;
    QSpinBox* m_vorbisQuality;
};
