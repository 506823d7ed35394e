#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

/// OkOpenLog: OK and an "Open log" button, for a report whose details are in the log.
/// YesNoAll: Yes, "Yes to all", No and "No to all", for a question a batch may ask many times.
enum class MessageButtons { Ok, YesNo, OkOpenLog, YesNoAll };
enum class MessageAnswer { Ok, Yes, No, OpenLog, YesToAll, NoToAll };

/// Shows a message and returns the user's answer. The GUI installs one that shows a dialog
/// (carried to the UI thread when called from a worker), the CLI one for the terminal, and
/// tests a recorder with scripted answers.
class MessageBoxHandler {
public:
    virtual ~MessageBoxHandler() = default;
    virtual MessageAnswer Show(const QString& text, const QString& caption, MessageButtons buttons) = 0;
};

/// Installs the handler every later ShowMessage goes to; returns the one it replaces.
std::shared_ptr<MessageBoxHandler> InstallMessageBoxHandler(std::shared_ptr<MessageBoxHandler> handler);

/// Without a handler the text goes to standard error and the answer is OK, or No for a question.
MessageAnswer ShowMessage(const QString& text, const QString& caption,
                          MessageButtons buttons = MessageButtons::Ok);

/// The lines of a message that may name very many things, one a line: at most maxShown of them,
/// each cut in the middle when it is too long to read, then "… and N more". A box that lists
/// twenty thousand paths, or one path of megabytes, takes minutes to lay out.
QString ListForMessage(const QStringList& lines, int maxShown = 10);

}  // namespace platform
