#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

/// Says short messages to a screen reader without taking the focus: the end of a batch, a file
/// that failed. Each message is a notification of its own whose name and label are the message,
/// shown as it is told (the "showing" change a reader presents a notification on) and sent as an
/// alert too, for the bridges that take alerts. A reader reads a message's text when it gets to
/// the event, so a message keeps its own object: one told right after it cannot change its
/// words. The last few are kept. Takes no room in the window; UI thread only.
class SpeechAnnouncer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKept = 8;

    explicit SpeechAnnouncer(QWidget* parent = nullptr);

    /// Tells text (plain text, never read as markup).
    void Announce(const QString& text);
    /// The last message told; empty before any.
    QString Text() const;
    /// The notification of the last message; null before any.
    QWidget* Latest() const;

private:
    QList<QPointer<QWidget>> m_told;  // children, oldest first
};
