#pragma once

class QAccessibleInterface;
class QObject;

/// What assistive technology is told of a skinned button: a push button with its name and
/// description, pressed by its default action, and its shortcut key in the form readers speak
/// as a button's accelerator. Null for any other object. Used by the skin's accessibility factory.
QAccessibleInterface* ButtonAccessible(QObject* object);
