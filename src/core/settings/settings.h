#pragma once

#include "core/base/result.h"
#include "core/settings/output_options.h"
#include "core/settings/setting_values.h"
#include "core/settings/encoder_settings.h"

#include <QList>
#include <QString>

// The settings key "Software\Quorbel\Wendrake" of the current user's store. All on the UI thread.

extern const QString kSettingsKey;

/// Every number that LoadEncoderSettings and LoadOutputOptions read, in that order.
QList<const setting_values::Number*> StoredNumbers();
/// Creates the key when it is missing; a store that cannot be changed is passed over.
void CreateSettingsKey();
/// The stored encoder values: a missing value, one of another type or one longer than 4 bytes
/// is its declared default, and a value out of its range is mended (MendEncoderSettings). Fails,
/// saying why, when the store has no settings key; the caller then keeps the declared defaults
/// (a new EncoderSettings).
Result<EncoderSettings> LoadEncoderSettings();
/// Replaces each encoder value out of its declared range as its declaration says (a bit rate,
/// mode or VBR quality by the nearest valid one) and logs it, so that a damaged or hand-edited
/// store never reaches the encoder as it is.
void MendEncoderSettings(EncoderSettings& settings);
/// Writes the encoder values. Fails, saying why, when the key cannot be opened (not logged) or
/// the store cannot be changed.
Result<void> SaveEncoderSettings(const EncoderSettings& settings);
/// The stored output values over options: a text that is missing, of another type, too long or
/// without its NUL leaves the one options has; a number as for the encoder values.
/// "DefaultSelectExt" belongs to the Add command and is left alone. Fails, saying why, when the
/// store has no settings key.
Result<OutputSettings> LoadOutputOptions(OutputSettings options = OutputSettings());
/// Writes the output values. Fails, saying why, when the key cannot be opened ("Failed to create
/// registry keys" in the log) or the store cannot be changed.
Result<void> SaveOutputOptions(const OutputSettings& options);
/// One value of the key read as text up to its first NUL, whatever its type; fails when it is
/// missing or has more than 512 bytes of data.
Result<QString> ReadSettingString(const QString& name);
/// Writes a text value, creating the key when it is missing ("Failed to create registry keys" in
/// the log when it cannot be).
Result<void> WriteSettingString(const QString& name, const QString& value);
