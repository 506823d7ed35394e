// The player on the session bus as the desktop's media keys and sound menu see it: the service's
// name and identity, what plays and in which state, the commands, and the change signals.
#include "core/settings/output_options.h"
#include "session_bus.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_list_view.h"
#include "support/test_main.h"
#include "ui/main/input_list_model.h"
#include "ui/main/mpris_player.h"
#include "ui/main/file_player.h"
#include "window_fixture.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTest>
#include <QUrl>

using namespace test;

namespace {

// The service name and object path come from MprisPlayer, so the tests follow a change to either.
// The two interface names are spelled out, so a player that answered under another interface would
// fail here.
const QString kService = QString::fromLatin1(MprisPlayer::kServiceName);
const QString kPath = QString::fromLatin1(MprisPlayer::kObjectPath);
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A{sv} as it arrives: a QDBusArgument to take apart.
QVariantMap Map(const QVariant& value)
{
    // toMap() cannot open a QDBusArgument and would give an empty map, so the cast comes first. An
    // invalid value, such as Get() returns after an error reply, falls through to toMap() and
    // becomes an empty map.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

}  // namespace

// What the desktop's side of the bus hears of the player.
class MediaKeysClient : public QObject {
    Q_OBJECT
public:
    // The empty service name accepts the signal from whichever sender uses this path. Signals are
    // not repeated for late listeners, so the client has to exist before the first command whose
    // change a test wants to see.
    explicit MediaKeysClient(QDBusConnection bus) : m_bus(std::move(bus))
    {
        m_bus.connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    }

    // Asks through the standard Properties interface and unwraps the variant in the reply.
    // BlockWithGui keeps the event loop running during the wait; the player lives in this same
    // process and needs that loop to answer, so a plain blocking call would sit out its 30
    // seconds. An error or a timeout gives an invalid QVariant, which reads as empty text, false
    // or 0.
    QVariant Get(const QString& interface, const QString& property)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << interface << property;
        const QDBusMessage reply = m_bus.call(get, QDBus::BlockWithGui, 30000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    // True means that the method was answered without a D-Bus error, not that it changed anything.
    // The reply comes after the player has handled the call, so the tests check its state straight
    // away.
    bool Call(const QString& interface, const QString& method)
    {
        const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        return m_bus.call(call, QDBus::BlockWithGui, 30000).type() == QDBusMessage::ReplyMessage;
    }
    // Asks the bus itself, not the player, which names are taken.
    QStringList Names() const { return m_bus.interface()->registeredServiceNames().value(); }

    // PlaybackStatus values the change signals carried, in order.
    QStringList statuses;
    // Unpacked by Map() on arrival, one entry for each signal that carried Metadata.
    QList<QVariantMap> metadata;

public Q_SLOTS:
    // The same signal announces changes of the root interface too, and those are dropped here. The
    // third argument names properties announced without a value, which leaves nothing to record. A
    // signal with both status and metadata adds to both lists.
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface != kPlayer)
            return;
        if (changed.contains(QStringLiteral("PlaybackStatus")))
            statuses << changed.value(QStringLiteral("PlaybackStatus")).toString();
        if (changed.contains(QStringLiteral("Metadata")))
            metadata << Map(changed.value(QStringLiteral("Metadata")));
    }

private:
    QDBusConnection m_bus;
};

// In the tests with a bus, SessionBus is declared before the window. Locals are destroyed in
// reverse order, so the bus outlives the player registered on it.
class MprisTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thePlayerIsHeardOnTheSessionBus()
    {
        SessionBus bus;
        if (!bus.Problem().isEmpty())
            QSKIP(qPrintable(bus.Problem()));
        WindowFixture f;
        f.players.SetMediaControlsBus(bus.Connect(QStringLiteral("mpris-window")));
        MediaKeysClient desktop(bus.Connect(QStringLiteral("mpris-desktop")));
        QVERIFY(f.players.MediaControls()->Registered());
        QVERIFY(desktop.Names().contains(kService));
        QCOMPARE(desktop.Get(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Wendrake"));
        QCOMPARE(desktop.Get(kRoot, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("wendrake"));
        QCOMPARE(desktop.Get(kRoot, QStringLiteral("CanRaise")).toBool(), true);
        // No file has been added, yet CanPlay is true: it does not depend on there being something
        // in the list.
        QCOMPARE(desktop.Get(kPlayer, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Stopped"));
        QCOMPARE(desktop.Get(kPlayer, QStringLiteral("CanPlay")).toBool(), true);
        QCOMPARE(desktop.Get(kPlayer, QStringLiteral("CanSeek")).toBool(), false);
    }

    // The media keys play, pause and stop what the window would, and the desktop is told each
    // change with the file's title and address.
    void theMediaKeysDriveThePlayer()
    {
        SessionBus bus;
        if (!bus.Problem().isEmpty())
            QSKIP(qPrintable(bus.Problem()));
        WindowFixture f;
        // 30 seconds is long enough that the song does not run out between commands and add a
        // status change of its own.
        const QString file = f.WriteWav(QStringLiteral("Long Song.wav"), 30.0);
        f.lists.AddFileEntry(file);
        f.lists.SelectOnly(0);
        f.players.SetMediaControlsBus(bus.Connect(QStringLiteral("mpris-window")));
        MediaKeysClient desktop(bus.Connect(QStringLiteral("mpris-desktop")));

        QVERIFY(desktop.Call(kPlayer, QStringLiteral("Play")));
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPlaying);
        QCOMPARE(desktop.Get(kPlayer, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Playing"));
        const QVariantMap playing = Map(desktop.Get(kPlayer, QStringLiteral("Metadata")));
        QCOMPARE(playing.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Long Song"));
        // The space in the name is percent-encoded in the address, so the address is decoded to a
        // path before comparing.
        QCOMPARE(QUrl(playing.value(QStringLiteral("xesam:url")).toString()).toLocalFile(), file);
        // The length is in microseconds: 30 s is 30'000'000, and the bound leaves one second of
        // tolerance.
        QVERIFY(playing.value(QStringLiteral("mpris:length")).toLongLong() > 29'000'000);

        QVERIFY(desktop.Call(kPlayer, QStringLiteral("PlayPause")));
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPaused);
        QVERIFY(desktop.Call(kPlayer, QStringLiteral("PlayPause")));
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPlaying);
        QVERIFY(desktop.Call(kPlayer, QStringLiteral("Pause")));
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPaused);
        QVERIFY(desktop.Call(kPlayer, QStringLiteral("Stop")));
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerStopped);
        QCOMPARE(desktop.Get(kPlayer, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Stopped"));

        // The signals arrive through the event loop, hence the wait. Play, PlayPause twice, Pause
        // and Stop make five changes, and the exact list also rules out a status told twice.
        QTRY_COMPARE(desktop.statuses, (QStringList{"Playing", "Paused", "Playing", "Paused", "Stopped"}));
        QVERIFY(!desktop.metadata.isEmpty());
        QCOMPARE(desktop.metadata.first().value(QStringLiteral("xesam:title")).toString(),
                 QStringLiteral("Long Song"));
        // Stopped, the player has no file: the desktop is told there is no track.
        QCOMPARE(
            desktop.metadata.last().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
            QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    }

    // A track of an album image is told as the window shows it: its name from the sheet, its own
    // length, and its part of the image as its address; the next track of the image is a new one.
    void aTrackOfAnImageIsToldAsItself()
    {
        SessionBus bus;
        if (!bus.Problem().isEmpty())
            QSKIP(qPrintable(bus.Problem()));
        WindowFixture f;
        const QString image = f.Folder() + "/image.wav";
        // The image lasts 9 seconds, which sets the length of the last track: from 6 s to the end
        // is 3 s.
        QVERIFY(WriteBytes(image, MakeWav(Tone(440, 8000, 1, 9))));
        // Cue times are minutes, seconds and frames of 1/75 s, so 00:02:40 is 2 + 40/75 = 2.533 s.
        // Track 3 has no TITLE on purpose.
        QVERIFY(WriteBytes(f.Folder() + "/album.cue",
                           "FILE \"image.wav\" WAVE\n TRACK 01 AUDIO\n  TITLE \"One\"\n  INDEX 01 00:00:00\n"
                           " TRACK 02 AUDIO\n  TITLE \"Middle Part\"\n  INDEX 01 00:02:40\n"
                           " TRACK 03 AUDIO\n  INDEX 01 00:06:00\n"));
        // The sheet becomes one row per track, so rows 1 and 2 played below are tracks 2 and 3.
        QCOMPARE(f.lists.AddFileEntry(f.Folder() + "/album.cue"), 2);
        f.players.SetMediaControlsBus(bus.Connect(QStringLiteral("mpris-window")));
        MediaKeysClient desktop(bus.Connect(QStringLiteral("mpris-desktop")));

        f.players.PlayEntry(ListSide::Input, 1);
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPlaying);
        const QVariantMap second = Map(desktop.Get(kPlayer, QStringLiteral("Metadata")));
        QCOMPARE(second.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("02 - Middle Part"));
        const QUrl url(second.value(QStringLiteral("xesam:url")).toString());
        QCOMPARE(url.toLocalFile(), image);
        QCOMPARE(url.fragment(), QStringLiteral("t=2.533,6.000"));
        // The length is cut to whole milliseconds after subtracting: 6 - 2.53333 is 3.46667 s, so
        // 3466 ms. Subtracting the rounded times of the address would give 3467.
        QCOMPARE(second.value(QStringLiteral("mpris:length")).toLongLong(), 3'466'000);  // 2.533 s to 6 s

        f.players.PlayEntry(ListSide::Input, 2);
        const QVariantMap third = Map(desktop.Get(kPlayer, QStringLiteral("Metadata")));
        // Without a TITLE the word "Track" stands after the number.
        QCOMPARE(third.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("03 - Track"));
        // The last track runs to the end of the image, so its address has a start and no end.
        QCOMPARE(QUrl(third.value(QStringLiteral("xesam:url")).toString()).fragment(), QStringLiteral("t=6.000"));
        QCOMPARE(third.value(QStringLiteral("mpris:length")).toLongLong(), 3'000'000);
        // Both tracks share one file, so the track id has to differ for the desktop to see a new
        // track.
        QVERIFY(third.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path()
                != second.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path());
        // One signal for each PlayEntry(): going from track to track must not announce "no track"
        // in between, which would make three.
        QTRY_COMPARE(desktop.metadata.size(), 2);
        QCOMPARE(desktop.metadata.last().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("03 - Track"));
        f.players.Stop();
    }

    // While a batch runs the player's buttons are disabled, and so are its media keys.
    void theMediaKeysWaitForABatch()
    {
        SessionBus bus;
        if (!bus.Problem().isEmpty())
            QSKIP(qPrintable(bus.Problem()));
        WindowFixture f;
        // Long enough to keep the batch running while the checks below go over the bus.
        f.lists.AddFileEntry(f.WriteWav(QStringLiteral("long.wav"), 30.0));
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
        f.players.SetMediaControlsBus(bus.Connect(QStringLiteral("mpris-window")));
        MediaKeysClient desktop(bus.Connect(QStringLiteral("mpris-desktop")));
        f.dialog->InputList()->selectAll();
        f.conversions.WavToMp3();
        QVERIFY(f.conversions.Running());
        QCOMPARE(desktop.Get(kPlayer, QStringLiteral("CanPlay")).toBool(), false);
        // The command is answered without an error and has no effect; a disabled player does not
        // refuse it on the bus.
        QVERIFY(desktop.Call(kPlayer, QStringLiteral("Play")));
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerStopped);
        // While a batch runs, the command that started it cancels it. CanPlay is read again after
        // the job has ended, not right after the request.
        f.dialog->OnCommand(skin_layout::kIdWavToMp3);  // Cancel
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(desktop.Get(kPlayer, QStringLiteral("CanPlay")).toBool(), true);
    }

    // Without a session bus nothing is registered and nothing fails.
    void silentWithoutABus()
    {
        // Qt gives a disconnected connection for a name it does not know, so the test needs no bus
        // and is not skipped.
        MprisPlayer player({}, QDBusConnection(QStringLiteral("no such bus")));
        QVERIFY(!player.Registered());
        // The state is kept although there is nobody to tell. The title "a" comes from the path
        // /music/a.wav, without folder and extension.
        player.SetState(MprisStatus::Playing, MprisTrack{QStringLiteral("/music/a.wav"), QStringLiteral("/music/a.wav"), {}, {}, 1000});
        QCOMPARE(player.PlaybackStatus(), QStringLiteral("Playing"));
        QCOMPARE(player.Metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("a"));
    }
};

// The classes with Q_OBJECT are defined in this .cpp file, so their generated code has to be
// included after them.
WENDRAKE_TEST(MprisTest)
#include "mpris_test.moc"
