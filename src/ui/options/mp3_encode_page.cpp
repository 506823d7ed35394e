/*
 * Shows encoder settings and three tag values in controls and hands the edited values back. Data
 * enters through SetEncoderSettings and SetOutputOptions, reaches the controls in Initialise at
 * the first showing, and leaves through WriteBack, after which GetEncoderSettings gives the edited
 * copy. The bit-rate sliders hold positions in a table of rates, so values crossing between them
 * and the settings pass through PositionToBitRate or BitRateToPosition. While the page is open,
 * the slots keep the maximum, the labels and the greyed controls in step with the bit rate and the
 * VBR box.
 */
#include "ui/options/mp3_encode_page.h"

#include "core/settings/encoder_values.h"
#include "core/settings/output_options.h"
#include "core/settings/setting_values.h"
#include "ui/options/value_slider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The page's sliders: one tick and one page step a position.
QSlider* MakeSlider(int minimum, int maximum, QSlider* slider = nullptr)
{
    // The bit-rate sliders arrive here ready made as ValueSlider objects; the quality slider is a
    // plain QSlider, because its position already is its value.
    if (!slider)
        slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setTickInterval(1);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setPageStep(1);
    return slider;
}

QString KBits(int position)
{
    return QStringLiteral("%1 KBits").arg(PositionToBitRate(position));
}

// A bit-rate slider is heard in kbit/s, not by its position in the table.
QSlider* MakeBitRateSlider()
{
    auto* slider = new ValueSlider([](int position) {
        const int kbps = PositionToBitRate(position);
        return SliderValue{double(kbps), QStringLiteral("%1 kbit/s").arg(kbps)};
    });
    slider->setAccessibleDescription(QStringLiteral("kbit/s"));  // a reader says it after the number
    // The last position is one less than the table's size, so the slider cannot reach a position
    // that has no rate.
    return MakeSlider(0, int(encoder_values::kBitRates.size()) - 1, slider);
}

}  // namespace

int PositionToBitRate(int p)
{
    const auto& rates = encoder_values::kBitRates;
    // Both ends are checked before the table is read, so -1 or a position past the last one gives
    // 0.
    return p >= 0 && size_t(p) < rates.size() ? int(rates[size_t(p)]) : 0;
}

int BitRateToPosition(int kbps)
{
    const auto& rates = encoder_values::kBitRates;
    // Only an exact match counts; nothing is rounded to the nearest rate. The result 0 means
    // either the first entry or an unknown rate, so a stored rate outside the table shows as the
    // first position and is written back as that rate.
    for (size_t p = 0; p < rates.size(); ++p)
        if (int(rates[p]) == kbps)
            return int(p);
    return 0;
}

// Builds and arranges the controls without reading any settings. They are created without a parent
// and get one when the layouts take them in, so a control left out of the layouts would not be
// deleted with the page.
Mp3OptionsPage::Mp3OptionsPage(QWidget* parent)
    : QWidget(parent), m_bitRate(MakeBitRateSlider()),
      m_bitRateLabel(new QLabel(QStringLiteral("KBS"))),
      m_modes{new QRadioButton(QStringLiteral("Stereo")), new QRadioButton(QStringLiteral("Joint Stereo")),
              new QRadioButton(QStringLiteral("Dual Channel")), new QRadioButton(QStringLiteral("Mono"))},
      m_vbr(new QCheckBox(QStringLiteral("Enable VBR"))),
      m_vbrHeader(new QCheckBox(QStringLiteral("Write VBR header"))),
      m_maxBitRate(MakeBitRateSlider()),
      m_maxBitRateLabel(new QLabel(QStringLiteral("KBS"))),
      m_quality(MakeSlider(setting_values::kVbrQuality.minimum, setting_values::kVbrQuality.maximum)),
      m_qualityLabel(new QLabel(QStringLiteral("0"))), m_rangeLabel(new QLabel),
      m_flags{new QCheckBox(QStringLiteral("CRC")), new QCheckBox(QStringLiteral("Copyright")),
              new QCheckBox(QStringLiteral("Original")), new QCheckBox(QStringLiteral("Private"))},
      m_noReservoir(new QCheckBox(QStringLiteral("No bit reservoir (every frame stands alone)"))),
      m_copyTags(
          new QCheckBox(QStringLiteral("Copy tags (title, artist, album, cover) into converted files"))),
      m_replayGain(new QCheckBox(QStringLiteral("Write ReplayGain tags"))), m_id3v2Version(new QComboBox)
{
    // Initialise looks up the number held as item data and WriteBack stores it, so the texts can
    // change freely. The first item is also the fallback for a version that has no item.
    m_id3v2Version->addItem(QStringLiteral("2.3 (read by every player)"), 3);
    m_id3v2Version->addItem(QStringLiteral("2.4"), 4);
    m_id3v2Version->setAccessibleName(QStringLiteral("ID3v2 version"));
    m_id3v2Version->setToolTip(QStringLiteral(
        "The version of the tags written: 2.3 is read by every player and car stereo (several artists "
        "as \"A/B\"); 2.4 keeps several values apart, but some players read none of it"));
    // The header is written after every encode: it tells players the encoder's delay and
    // padding, so that nothing is added to the track. The stored value no longer decides.
    m_vbrHeader->setChecked(true);
    m_vbrHeader->setEnabled(false);
    m_vbrHeader->setToolTip(
        QStringLiteral("The VBR/Info header is always written, for gapless playback"));
    m_replayGain->setToolTip(QStringLiteral(
        "Measure the loudness of each MP3 as it plays and write its ReplayGain 2.0 values (track, and "
        "album for files of one album in a batch) into the MP3's tag"));
    m_noReservoir->setToolTip(QStringLiteral(
        "Frames normally lend each other unused bits, which sudden sounds need most. Tick this only for "
        "tools that cut MP3 files frame by frame"));
    m_rangeLabel->setTextFormat(Qt::PlainText);
    auto* group = new QGroupBox(QStringLiteral("Lame MP3 Encoder Options"));
    auto* grid = new QGridLayout(group);
    // The row number moves on in the last call for each grid row, so a new widget beside an
    // existing one must go before that call.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Bit Rate")), row, 0);
    grid->addWidget(m_bitRate, row, 1);
    grid->addWidget(m_bitRateLabel, row++, 2);
    auto* modes = new QHBoxLayout;
    // The radio buttons end up with the group box as their common parent, which is what makes them
    // exclude each other without a button group.
    for (QRadioButton* mode : m_modes)
        modes->addWidget(mode);
    grid->addWidget(new QLabel(QStringLiteral("Mode")), row, 0);
    grid->addLayout(modes, row++, 1, 1, 2);
    auto* vbr = new QHBoxLayout;
    vbr->addWidget(m_vbr);
    vbr->addWidget(m_vbrHeader);
    vbr->addStretch();
    grid->addLayout(vbr, row++, 0, 1, 3);
    // Gathered so that UpdateEnabling can grey them in one loop. Entries 0, 2 and 4 exist only
    // here and are placed by index below; 1 and 3 are the value labels, placed through their own
    // members.
    m_vbrLabels = {new QLabel(QStringLiteral("Max Bit Rate")), m_maxBitRateLabel,
                   new QLabel(QStringLiteral("VBR Quality")), m_qualityLabel,
                   new QLabel(QStringLiteral("(9 = lowest, 0 = highest)"))};
    grid->addWidget(m_vbrLabels[0], row, 0);
    grid->addWidget(m_maxBitRate, row, 1);
    grid->addWidget(m_maxBitRateLabel, row++, 2);
    grid->addWidget(m_rangeLabel, row++, 1, 1, 2);
    grid->addWidget(m_vbrLabels[2], row, 0);
    grid->addWidget(m_quality, row, 1);
    grid->addWidget(m_qualityLabel, row++, 2);
    grid->addWidget(m_vbrLabels[4], row++, 1);
    auto* flags = new QHBoxLayout;
    for (QCheckBox* flag : m_flags)
        flags->addWidget(flag);
    flags->addStretch();
    grid->addLayout(flags, row++, 0, 1, 3);
    grid->addWidget(m_noReservoir, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // Room for the widest label, so that no value is clipped at any font size.
    m_bitRateLabel->setMinimumWidth(
        m_bitRateLabel->fontMetrics().horizontalAdvance(QStringLiteral("320 KBits ")));
    // Named apart: unnamed, all three would take the group box's title.
    m_bitRate->setAccessibleName(QStringLiteral("Bit rate"));
    m_maxBitRate->setAccessibleName(QStringLiteral("Maximum bit rate"));
    m_quality->setAccessibleName(QStringLiteral("VBR quality"));
    // Has to follow the three names set above, as it builds the labels' names from them.
    NameValueLabels();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_copyTags);
    layout->addWidget(m_replayGain);
    auto* version = new QHBoxLayout;
    auto* versionLabel = new QLabel(QStringLiteral("ID3v2 version"));
    versionLabel->setBuddy(m_id3v2Version);
    version->addWidget(versionLabel);
    version->addWidget(m_id3v2Version);
    version->addStretch();
    layout->addLayout(version);
    layout->addStretch();

    connect(m_bitRate, &QSlider::valueChanged, this, &Mp3OptionsPage::OnBitRateMoved);
    connect(m_maxBitRate, &QSlider::valueChanged, this, &Mp3OptionsPage::UpdateLabels);
    connect(m_quality, &QSlider::valueChanged, this, &Mp3OptionsPage::UpdateLabels);
    // The clicked signal comes from the user and not from setChecked, so filling the box in
    // Initialise does not run OnVbrClicked.
    connect(m_vbr, &QCheckBox::clicked, this, &Mp3OptionsPage::OnVbrClicked);
}

// Replaces the copy only. Once Initialise has run, the controls keep their earlier values and
// WriteBack would put those over the new ones.
void Mp3OptionsPage::SetEncoderSettings(const EncoderSettings& settings)
{
    m_settings = settings;
}

// The pointer is kept and written through later, so the record must outlive its use by the page.
// It has to be set before Initialise, which greys the tag controls when it is null.
void Mp3OptionsPage::SetOutputOptions(OutputSettings* options)
{
    m_options = options;
}

// Gives the copy as it stands; changes in the controls appear here only after WriteBack.
void Mp3OptionsPage::GetEncoderSettings(EncoderSettings& settings) const
{
    settings = m_settings;
}

void Mp3OptionsPage::showEvent(QShowEvent* event)
{
    // Coming back from another tab shows the page again; the flag keeps that from overwriting what
    // the user has already changed.
    if (!m_initialised)
        Initialise();
    QWidget::showEvent(event);
}

void Mp3OptionsPage::Initialise()
{
    m_initialised = true;
    // Unblocked, the first setValue could run OnBitRateMoved against a maximum not yet loaded, and
    // the labels would be refreshed from half-filled controls.
    const QSignalBlocker blockBitRate(m_bitRate);
    const QSignalBlocker blockMax(m_maxBitRate);
    const QSignalBlocker blockQuality(m_quality);
    m_bitRate->setValue(BitRateToPosition(int(m_settings.bitRate)));
    const int mode = int(m_settings.mode);
    // A mode outside the allowed range selects index 1, Joint Stereo.
    m_modes[setting_values::kMode.Contains(mode) ? mode : 1]->setChecked(true);
    m_vbr->setChecked(m_settings.vbr != 0);
    m_maxBitRate->setValue(BitRateToPosition(int(m_settings.maxBitRate)));
    // The quality slider shows the value the encoder gets: 0 highest to 9 lowest.
    const int quality = m_settings.vbrQuality;
    m_quality->setValue(
        setting_values::kVbrQuality.Contains(quality) ? quality : setting_values::kVbrQuality.defaultValue);
    // The indexes follow the order of the boxes in the constructor, and WriteBack reads them by
    // the same numbers.
    m_flags[0]->setChecked(m_settings.crc != 0);
    m_flags[1]->setChecked(m_settings.copyright != 0);
    m_flags[2]->setChecked(m_settings.original != 0);
    m_flags[3]->setChecked(m_settings.privateBit != 0);
    m_noReservoir->setChecked(m_settings.noReservoir != 0);
    m_copyTags->setChecked(!m_options || m_options->CopyTags() != 0);
    m_copyTags->setEnabled(m_options != nullptr);
    m_replayGain->setChecked(!m_options || m_options->ReplayGain() != 0);
    m_replayGain->setEnabled(m_options != nullptr);
    const int version = m_options ? m_options->Id3v2Version() : setting_values::kId3v2Version.defaultValue;
    // findData gives -1 for a version without an item, and max turns that into index 0, the 2.3
    // item.
    m_id3v2Version->setCurrentIndex(std::max(m_id3v2Version->findData(version), 0));
    m_id3v2Version->setEnabled(m_options != nullptr);
    // LiftMaximum reads the VBR box and both bit-rate sliders, so they must be set by now. It
    // moves the maximum silently, so UpdateLabels has to come after it.
    LiftMaximum();
    UpdateLabels();
    UpdateEnabling();
}

void Mp3OptionsPage::OnVbrClicked()
{
    if (!m_vbr->isChecked()) {
        // Leaving VBR, the slider's rate goes through ConstantRateAfterVbr to become the constant
        // rate. Signals are not blocked here, so a changed position also runs OnBitRateMoved.
        const auto rate = uint32_t(PositionToBitRate(m_bitRate->value()));
        m_bitRate->setValue(BitRateToPosition(int(encoder_values::ConstantRateAfterVbr(rate))));
    }
    LiftMaximum();
    UpdateLabels();
    UpdateEnabling();
}

void Mp3OptionsPage::LiftMaximum()
{
    // Equal positions count as not above: 8 and 8 lifts the maximum, while a bit rate at 8 with a
    // maximum at 9 is left alone.
    if (!m_vbr->isChecked() || m_maxBitRate->value() > m_bitRate->value())
        return;
    // Both callers refresh the labels straight afterwards, so the slider's own signal is not
    // needed.
    const QSignalBlocker block(m_maxBitRate);
    m_maxBitRate->setValue(BitRateToPosition(int(encoder_values::kVbrLiftedMaximum)));
}

// With the maximum at 5, moving the bit rate to 7 takes the maximum to 7; moving back to 4 leaves
// it there.
void Mp3OptionsPage::OnBitRateMoved(int position)
{
    // The maximum never falls below the bit rate while the bit rate moves.
    if (m_maxBitRate->value() < position) {
        const QSignalBlocker block(m_maxBitRate);
        m_maxBitRate->setValue(position);
    }
    UpdateLabels();
}

void Mp3OptionsPage::UpdateLabels()
{
    m_bitRateLabel->setText(KBits(m_bitRate->value()));
    m_maxBitRateLabel->setText(KBits(m_maxBitRate->value()));
    m_qualityLabel->setText(QString::number(m_quality->value()));
    const auto minimum = uint32_t(PositionToBitRate(m_bitRate->value()));
    // The upper figure comes from VbrMaximum, not straight from the slider, because the user can
    // still drag the maximum below the bit rate.
    const uint32_t maximum =
        encoder_values::VbrMaximum(minimum, uint32_t(PositionToBitRate(m_maxBitRate->value())));
    m_rangeLabel->setText(QStringLiteral("VBR uses %1 to %2 KBits").arg(minimum).arg(maximum));
    // Must come last, since the names include the texts just set.
    NameValueLabels();
}

void Mp3OptionsPage::NameValueLabels()
{
    // A value label says whose value it is; the bare texts can be alike ("128 KBits" twice).
    const std::array<std::pair<QLabel*, const QSlider*>, 3> values{
        {{m_bitRateLabel, m_bitRate}, {m_maxBitRateLabel, m_maxBitRate}, {m_qualityLabel, m_quality}}};
    for (const auto& [label, slider] : values)
        label->setAccessibleName(slider->accessibleName() + QStringLiteral(": ") + label->text());
}

void Mp3OptionsPage::UpdateEnabling()
{
    // The bit-rate slider is not touched: it sets the constant rate without VBR and the lower end
    // of the range with it.
    const bool vbr = m_vbr->isChecked();
    m_maxBitRate->setEnabled(vbr);
    m_quality->setEnabled(vbr);
    m_rangeLabel->setEnabled(vbr);
    // Their labels go grey with them, so that nothing on the page reads as settable when it is not.
    for (QLabel* label : m_vbrLabels)
        label->setEnabled(vbr);
}

void Mp3OptionsPage::WriteBack()
{
    // Controls that were never filled hold only their construction values, which would replace the
    // stored settings.
    if (!m_initialised)
        return;
    m_settings.bitRate = uint32_t(PositionToBitRate(m_bitRate->value()));
    m_settings.mode = platform::ChannelMode::Stereo;
    // A button's index is cast straight to ChannelMode, so the constructor's order must match that
    // enum. Stereo stands if no button is checked.
    for (int mode = 0; mode < 4; ++mode)
        if (m_modes[mode]->isChecked())
            m_settings.mode = platform::ChannelMode(mode);
    m_settings.vbr = m_vbr->isChecked();
    // vbrHeader keeps what was stored: the box is fixed on.
    m_settings.maxBitRate = uint32_t(PositionToBitRate(m_maxBitRate->value()));
    m_settings.vbrQuality = m_quality->value();
    m_settings.crc = m_flags[0]->isChecked();
    m_settings.copyright = m_flags[1]->isChecked();
    m_settings.original = m_flags[2]->isChecked();
    m_settings.privateBit = m_flags[3]->isChecked();
    m_settings.noReservoir = m_noReservoir->isChecked();
    // These go into the sheet's record, not into m_settings; the sheet copies that record to its
    // target after this call.
    if (m_options) {
        m_options->SetCopyTags(m_copyTags->isChecked() ? 1 : 0);
        m_options->SetReplayGain(m_replayGain->isChecked() ? 1 : 0);
        m_options->SetId3v2Version(m_id3v2Version->currentData().toInt());
    }
}
