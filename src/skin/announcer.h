#pragma once

#include <QString>
#include <QWidget>

class QLabel;

/// Says short messages to a screen reader without taking the focus: the end of a batch, a file
/// that failed. Assistive technology sees a notification whose name and label are the message;
/// each message shows it anew (the "showing" change a reader presents a notification on) and is
/// sent as an alert too, for the bridges that take alerts. Takes no room in the window; UI
/// thread only.
class CAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit CAnnouncer(QWidget* parent = nullptr);

    /// Tells text (plain text, never read as markup).
    void Announce(const QString& text);
    /// The last message told; empty before any.
    QString Text() const;

private:
    QLabel* m_label;  // child
};
