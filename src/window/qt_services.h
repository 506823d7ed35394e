#pragma once

/// Installs the Qt implementations of the platform services: message boxes (a call from a
/// worker thread is carried to the UI thread and waits for the answer), opening URLs and
/// folders, the beep, and the file and folder dialogs.
void InstallQtServices();

/// From now on, questions asked from worker threads are answered No without being shown
/// (the window is closing and will not wait for an answer).
void SuppressQuestionsForShutdown();
