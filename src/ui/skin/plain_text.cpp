#include "ui/skin/plain_text.h"

#include "core/base/text.h"

#include <QLabel>
#include <QTextDocument>

QString ShownText(const QString& text)
{
    return platform::EscapedControlsKeepingLines(text);
}

QString PlainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;  // no tooltip at all
    // Pre keeps a path's runs of spaces; lines wider than the screen are what paths are.
    return Qt::convertFromPlainText(ShownText(text), Qt::WhiteSpacePre);
}

void SetPlainText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(ShownText(text));
}
