/*
 * Shows the output format and the encoders' settings in a form and copies them to and from an
 * EncoderSettings. SetEncoderSettings fills the controls and WriteInto reads them back; nothing is
 * stored in between, so edits stay in the controls until WriteInto is called.
 */
#include "ui/options/formats_page.h"

#include "core/settings/setting_values.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

// The choices in the order the store numbers them (OutputFormatChoice).
constexpr const char* kFormatNames[] = {"MP3", "FLAC (lossless)", "Opus", "Ogg Vorbis"};

// The range comes from the setting's own limits, so the box cannot hold a value outside them. The
// spin box has no parent yet; the form layout gives it one.
QSpinBox* SpinFor(const setting_values::Number& value, const QString& name, const QString& tip)
{
    auto* spin = new QSpinBox;
    spin->setRange(value.minimum, value.maximum);
    spin->setAccessibleName(name);
    spin->setToolTip(tip);
    return spin;
}

}  // namespace

FormatsOptionsPage::FormatsOptionsPage(QWidget* parent)
    : QWidget(parent),
      m_format(new QComboBox),
      m_flacLevel(SpinFor(setting_values::kFlacLevel, QStringLiteral("FLAC compression level"),
                          QStringLiteral("0 is fastest, 8 smallest; every level is lossless"))),
      m_opusBitRate(SpinFor(setting_values::kOpusBitRate, QStringLiteral("Opus bit rate"),
                            QStringLiteral("Kilobits a second, variable; 160 sounds like the source to most ears"))),
      m_vorbisQuality(SpinFor(setting_values::kVorbisQuality, QStringLiteral("Ogg Vorbis quality"),
                              QStringLiteral("-1 is smallest, 10 best")))
{
    // An item's index is the number that is stored, so reordering the names would change what
    // saved settings mean.
    for (const char* name : kFormatNames)
        m_format->addItem(QString::fromLatin1(name));
    m_format->setAccessibleName(QStringLiteral("Output format"));
    m_format->setToolTip(QStringLiteral("What the WAV \u2192 MP3 button makes of the selected files"));
    m_opusBitRate->setSuffix(QStringLiteral(" kbit/s"));
    auto* form = new QFormLayout(this);
    auto row = [form](const QString& text, QWidget* field) {
        auto* label = new QLabel(text);
        // The buddy makes the label's Alt letter move to the field; the letters must differ, hence
        // P for Opus beside O for Output.
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(QStringLiteral("&Output format:"), m_format);
    row(QStringLiteral("&FLAC compression level:"), m_flacLevel);
    row(QStringLiteral("O&pus bit rate:"), m_opusBitRate);
    row(QStringLiteral("Ogg &Vorbis quality:"), m_vorbisQuality);
    // Until it is given settings, the page shows the defaults.
    SetEncoderSettings(EncoderSettings{});
}

void FormatsOptionsPage::SetEncoderSettings(const EncoderSettings& settings)
{
    // An index without an item would leave the combo box empty and reporting -1, which WriteInto
    // would then store.
    m_format->setCurrentIndex(setting_values::kOutputFormat.Mended(settings.outputFormat));
    // Spin boxes clamp: a stored level above the maximum shows as the maximum, and WriteInto
    // returns that.
    m_flacLevel->setValue(settings.flacLevel);
    m_opusBitRate->setValue(settings.opusBitRate);
    m_vorbisQuality->setValue(settings.vorbisQuality);
}

void FormatsOptionsPage::WriteInto(EncoderSettings& settings) const
{
    settings.outputFormat = m_format->currentIndex();
    settings.flacLevel = m_flacLevel->value();
    settings.opusBitRate = m_opusBitRate->value();
    settings.vorbisQuality = m_vorbisQuality->value();
}
