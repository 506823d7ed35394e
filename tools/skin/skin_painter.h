#pragma once

#include <QImage>
#include <QString>

// The drawings of the skin: one coherent dark theme with teal accents. Every picture is drawn
// with antialiasing on a transparent canvas and then flattened onto RGB(255,0,255), so that no
// blended edge pixel comes near the transparent colour.

enum class Face { Normal, Hover, Pressed, Disabled };

/// The main window's face: frame, title, the wells under the lists, the meter's dial and the
/// position bar's groove.
QImage PaintWindowFace();
/// A list's outline: a rounded rectangle of the list's size.
QImage PaintListShape(int width, int height);
/// One face of the button with the given id, of the given size.
QImage PaintButton(int id, int width, int height, Face face);
/// A conversion button's face while its batch runs: Cancel.
QImage PaintCancelButton(int width, int height, Face face);
/// The application icon: a teal disc with a needle over a dark plate.
QImage PaintIcon(int size);
/// Makes every pixel below half coverage RGB(255,0,255) and every other one opaque.
QImage Flatten(const QImage& canvas);
