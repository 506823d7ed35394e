/*
 * Joins notes in their given order with newlines between them; an empty list gives an empty
 * string.
 */
#include "core/convert/run_notes.h"

#include <QStringList>

QString RunNotesText(const RunNotes& notes)
{
    QStringList lines;
    for (const RunNote& note : notes)
        lines << (note.kind == RunNote::Kind::Warning ? QStringLiteral("Warning: ") + note.text : note.text);
    return lines.join(QLatin1Char('\n'));
}
