#pragma once

class QObject;
class QAccessibleInterface;

/// What assistive technology is told of a skinned list: Qt's own table of rows and cells, except
/// that the table does not claim the focus while one of its cells has it, so that exactly one
/// object is focused (a reader otherwise hears the list and its row as two places at once).
/// Null for any other object. Used by the skin's accessibility factory.
QAccessibleInterface* ListAccessible(QObject* object);
