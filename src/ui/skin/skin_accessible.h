#pragma once

/// Tells assistive technology what the gauge, the position bar and a list's scroll bar are (a
/// progress indicator, a slider, a scroll bar) and their values, and keeps a list from claiming
/// the focus its current cell has. The controls call it as they are made; only the first call
/// does anything.
void InstallSkinAccessibility();
