#pragma once

#include "core/settings/output_options.h"
#include "core/settings/setting_values.h"
#include "core/settings/encoder_settings.h"

#include <QList>
#include <QString>

// The settings key "Software\Quorbel\Wendrake" of the current user's store. All on the UI thread.

extern const QString kSettingsKey;

/// Every number that LoadEncoderSettings and LoadOutputOptions read, in that order.
QList<const setting_values::Number*> StoredNumbers();
/// Creates the key when it is missing; the result is ignored.
void CreateSettingsKey();
/// Reads the encoder values; without the key the settings stay as they are (a new
/// EncoderSettings: the defaults). Values out of their range are mended (MendEncoderSettings).
void LoadEncoderSettings(EncoderSettings& settings);
/// Replaces each encoder value out of its declared range as its declaration says (a bit rate,
/// mode or VBR quality by the nearest valid one) and logs it, so that a damaged or hand-edited
/// store never reaches the encoder as it is.
void MendEncoderSettings(EncoderSettings& settings);
/// Writes the encoder values; a key that cannot be opened is passed over silently.
void SaveEncoderSettings(const EncoderSettings& settings);
/// Reads the output values; "DefaultSelectExt" belongs to the Add command and is left alone.
void LoadOutputOptions(OutputSettings& options);
void SaveOutputOptions(const OutputSettings& options);
/// One text value of the key, at most 512 bytes of data; on any failure value is unchanged.
void ReadSettingString(const QString& name, QString& value);
void WriteSettingString(const QString& name, const QString& value);
