#pragma once

/// Tells assistive technology what the gauge and the position bar are (a progress indicator
/// and a slider) and their values. The controls call it as they are made; only the first call
/// does anything.
void InstallSkinAccessibility();
