/*
 * Puts the player on the D-Bus session as an MPRIS media player, so that desktop media controls
 * can show the track and send commands. Two adaptors, children of one MprisPlayer, turn D-Bus
 * calls into the callbacks of its Commands and read their answers from its state. In the other
 * direction, SetState and SetControllable record what has changed and pass the changed properties
 * to TellChanged, which sends them as one signal. Construction exports the object first and claims
 * a bus name second; destruction undoes both.
 */
#include "ui/main/mpris_player.h"

#include "ui/skin/plain_text.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

// Sent as the first argument of PropertiesChanged, so it must stay equal to the interface name in
// MprisPlayerInterface's class info, or clients would not match the changes to the player.
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// org.mpris.MediaPlayer2: the program itself.
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit MprisRoot(MprisPlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Wendrake"); }
    QString DesktopEntry() const { return QStringLiteral("wendrake"); }
    QStringList SupportedUriSchemes() const { return {}; }  // it opens nothing it is sent
    QStringList SupportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise() { Call(m_player->Do().raise); }
    void Quit() { Call(m_player->Do().quit); }

private:
    // An empty std::function throws when called, so a command that was not supplied is skipped.
    // Unlike the player interface's Call, this one does not ask Controllable(): raising and
    // quitting stay possible during a batch.
    static void Call(const std::function<void()>& command)
    {
        if (command)
            command();
    }
    MprisPlayer* m_player;
};

// org.mpris.MediaPlayer2.Player: what plays, and the commands of the player's buttons.
class MprisPlayerInterface : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanControl)
    Q_PROPERTY(bool CanGoPrevious READ CanControl)
    Q_PROPERTY(bool CanPlay READ CanControl)
    Q_PROPERTY(bool CanPause READ CanControl)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControlAtAll)
public:
    explicit MprisPlayerInterface(MprisPlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}

    QString PlaybackStatus() const { return m_player->PlaybackStatus(); }
    // Also read as MinimumRate and MaximumRate, which leaves clients a range of exactly one speed.
    double Rate() const { return 1.0; }
    void SetRate(double) {}  // one speed only
    QVariantMap Metadata() const { return m_player->Metadata(); }
    double Volume() const { return 1.0; }
    void SetVolume(double) {}  // the desktop's own volume applies
    qlonglong Position() const { return m_player->PositionUs(); }
    // Backs CanPlay, CanPause, CanGoNext and CanGoPrevious. SetControllable announces the same
    // four by name, so a property added to one place belongs in the other too.
    bool CanControl() const { return m_player->Controllable(); }
    bool CanSeek() const { return false; }
    // Stays true during a batch, when only the four properties above turn false; being constant,
    // it needs no change signal.
    bool CanControlAtAll() const { return true; }

public Q_SLOTS:
    void Next() { Call(m_player->Do().next); }
    void Previous() { Call(m_player->Do().previous); }
    void Pause() { Call(m_player->Do().pause); }
    void PlayPause() { Call(m_player->Do().playPause); }
    void Stop() { Call(m_player->Do().stop); }
    void Play() { Call(m_player->Do().play); }
    // Seek and SetPosition do nothing, in keeping with CanSeek being false.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    void Call(const std::function<void()>& command)
    {
        // While a batch runs the player's buttons are disabled; so are these.
        if (command && m_player->Controllable())
            command();
    }
    MprisPlayer* m_player;
};

}  // namespace

MprisPlayer::MprisPlayer(Commands commands, QDBusConnection bus)
    : m_commands(std::move(commands)), m_bus(std::move(bus))
{
    // Without a bus the object still keeps its state, but nothing is exported.
    if (!m_bus.isConnected())
        return;
    new MprisRoot(this);  // adaptors belong to this object
    new MprisPlayerInterface(this);
    // Exported before a name is claimed, so that a client that sees the name appear finds the
    // object already answering.
    if (!m_bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return;
    // A second copy of the program (single instance was not to be had) takes a name of its own.
    const QString name = QString::fromLatin1(kServiceName);
    // The plain name is tried first. If it is taken, process 4321 asks for the same name ending in
    // ".instance4321", which no other running process on the system shares.
    const QString names[] = {name,
                             name + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())};
    for (const QString& candidate : names)
        if (m_bus.registerService(candidate)) {
            // Remembers which of the two names was obtained, since the destructor has to release
            // that one.
            m_service = candidate;
            return;
        }
    // Neither name could be had, so the export is taken back.
    m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

MprisPlayer::~MprisPlayer()
{
    if (!Registered())
        return;
    m_bus.unregisterService(m_service);
    m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

void MprisPlayer::SetState(MprisStatus status, const MprisTrack& track)
{
    // Collects both kinds of change, so that a new track that also starts playing reaches clients
    // as one signal.
    QVariantMap changed;
    // Two tracks of one image are two tracks: what the list plays decides, not the file.
    if (track.file != m_played.file || track.playedAs != m_played.playedAs || track.title != m_played.title
        || track.lengthMs != m_played.lengthMs) {
        // A new file or list entry gets a new track number. A title or length that changes alone,
        // such as a length going from 0 to 180000 ms, sends fresh metadata under the same number.
        // An empty file does not advance it.
        if (!track.file.isEmpty() && (track.file != m_played.file || track.playedAs != m_played.playedAs))
            ++m_track;
        // Stored before Metadata() is called, because that builds its map from m_played and
        // m_track.
        m_played = track;
        changed.insert(QStringLiteral("Metadata"), Metadata());
    }
    if (status != m_status) {
        m_status = status;
        changed.insert(QStringLiteral("PlaybackStatus"), PlaybackStatus());
    }
    TellChanged(changed);
}

void MprisPlayer::SetControllable(bool controllable)
{
    if (controllable == m_controllable)
        return;
    // Set before the signal goes out, so that a client reading the properties in response gets the
    // values just announced.
    m_controllable = controllable;
    QVariantMap changed;
    for (const char* property : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious"})
        changed.insert(QString::fromLatin1(property), controllable);
    TellChanged(changed);
}

QString MprisPlayer::PlaybackStatus() const
{
    switch (m_status) {
    case MprisStatus::Playing: return QStringLiteral("Playing");
    case MprisStatus::Paused: return QStringLiteral("Paused");
    case MprisStatus::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap MprisPlayer::Metadata() const
{
    QVariantMap metadata;
    // With no file the map holds nothing but the track id that MPRIS reserves for "no track".
    if (m_played.file.isEmpty()) {
        metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral(
                                                             "/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return metadata;
    }
    metadata.insert(
        QStringLiteral("mpris:trackid"),
        QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/wendrake/track/%1").arg(m_track))));
    // An untitled track shows its file name without the last suffix: "song.live.mp3" gives
    // "song.live".
    metadata.insert(QStringLiteral("xesam:title"),
                    ShownText(m_played.title.isEmpty() ? QFileInfo(m_played.file).completeBaseName() : m_played.title));
    QUrl url = QUrl::fromLocalFile(m_played.file);
    // The perSecond test also guards the division. At 75 units a second, first 190 and end 449
    // give the example's 2.533 and 5.987; a negative end means the part runs to the end of the
    // file, and only "t=2.533" is written.
    if (const platform::PlayedPart& part = m_played.part; !part.Whole() && part.perSecond > 0) {
        // A track's address is its part of the image, as a media fragment in seconds: "#t=2.533,5.987".
        const auto seconds = [&part](int64_t at) { return QString::number(double(at) / double(part.perSecond), 'f', 3); };
        url.setFragment(QStringLiteral("t=") + seconds(part.first)
                        + (part.end < 0 ? QString() : QStringLiteral(",") + seconds(part.end)));
    }
    // Fully encoded, so a space in a file name goes out as %20.
    metadata.insert(QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded));
    // Milliseconds become the microseconds MPRIS expects: 180000 is sent as 180000000. A length of
    // zero or less is left out rather than shown as an empty track.
    if (m_played.lengthMs > 0)
        metadata.insert(QStringLiteral("mpris:length"), qlonglong(m_played.lengthMs * 1000));
    return metadata;
}

int64_t MprisPlayer::PositionUs() const
{
    // Zero without a position callback or a loaded file; otherwise 1500 ms is reported as 1500000.
    return m_commands.positionMs && !m_played.file.isEmpty() ? m_commands.positionMs() * 1000 : 0;
}

void MprisPlayer::TellChanged(const QVariantMap& changed)
{
    if (changed.isEmpty() || !Registered())
        return;
    // Built by hand because Qt's adaptors do not send PropertiesChanged when a property's value
    // changes.
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The order is fixed by the signal's signature: interface, changed values, then names of
    // properties whose values are withheld. That last list is empty because new values are always
    // sent along.
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

#include "mpris_player.moc"
