#pragma once

#include <QString>

class QLabel;

// A file's name or a tag is the user's text, never markup: Qt guesses rich text when a text holds
// a tag, and a name such as <img src="&#47;dev&#47;zero">x.mp3 would then read /dev/zero without
// end, or an <a href> name open a browser. Control characters are shown as \xNN.

/// The text as it is shown anywhere a line of our own cannot carry a raw control character:
/// line breaks stay, every other control character becomes visible.
QString ShownText(const QString& text);
/// A tooltip that shows text exactly (QToolTip takes any text that looks like HTML as HTML): an
/// escaped HTML paragraph of ShownText(text).
QString PlainToolTip(const QString& text);
/// Makes label show text as plain text, whatever it holds.
void SetPlainText(QLabel* label, const QString& text);
