#pragma once

#include "core/io/messagebox.h"

#include <memory>

class QMessageBox;
class QString;
class QWidget;

/// Installs the Qt implementations of the platform services: message boxes (a call from a
/// worker thread is carried to the UI thread and waits for the answer), opening URLs and
/// folders, the beep, and the file and folder dialogs.
void InstallQtServices();

/// The message boxes InstallQtServices installs: real dialogs, a question from a worker shown
/// by the UI thread in a loop of its own while the worker waits.
std::shared_ptr<platform::MessageBoxHandler> MakeQtMessageBox();

/// From now on, questions asked from worker threads are answered No without being shown
/// (the window is closing and will not wait for an answer).
void SuppressQuestionsForShutdown();
/// Questions are shown again: for a later window of the same process (tests open many).
void ResumeQuestions();

/// A box as the program shows every one: its text plain, the buttons of its kind; a question
/// defaults to No, and Escape or closing it answers No.
std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, const QString& caption,
                                            platform::MessageButtons buttons, QWidget* parent);
/// What a box of MakeMessageBox was answered, from its result (that of exec() or finished()).
platform::MessageAnswer AnswerOf(const QMessageBox& box, int result);
