/*
 * Drives the window's player through the two lists and checks its state, file, length, position
 * and the marks on the rows. Tests that need a position or an end at a chosen moment call
 * SteerPlayer first, which makes the player use SteeredPlayback. Those playbacks and the test
 * share one map of states keyed by path: Open stores the part there, the test writes the position
 * and the end, and the player reads them back. It notices such changes on its position timer, so a
 * test waits with QTRY_COMPARE after writing.
 */
#include "ui/skin/skin_list_view.h"
#include "ui/skin/skin_progress_bar.h"
#include "support/test_main.h"
#include "ui/main/input_list_model.h"
#include "ui/main/output_list_model.h"
#include "ui/main/file_player.h"
#include "ui/main/list_selection.h"
#include "window_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

using namespace test;

namespace {

// Where each file's steered playback stands: nothing plays, the test moves it.
struct PlaybackState {
    // What LengthMs() reports for a path the test has not set up, whatever the file on disk holds;
    // a position of 2000 is then 66 percent.
    int64_t lengthMs = 3000;
    int64_t positionMs = 0;
    bool finished = false;
    platform::PlayedPart part = {};  // the part last opened
};
using PlaybackStates = std::map<QString, PlaybackState>;

// Holds no position or end of its own: it looks both up in the shared map under the path last
// opened. Play, Pause, Resume and Stop do nothing, so time moves only when the test writes it or
// SeekToStart resets it.
class SteeredPlayback : public Playback {
public:
    explicit SteeredPlayback(std::shared_ptr<PlaybackStates> states) : m_states(std::move(states)) {}
    // Reads nothing from disk and always succeeds, so failures to open have to be tested without
    // SteerPlayer. Tracks of one image have the same path and so the same state: opening the next
    // track overwrites the part of the one before.
    Result<void> Open(const QString& path, int64_t, const platform::PlayedPart& part) override
    {
        m_path = path;
        State().part = part;
        return Result<void>::Done();
    }
    // Resets the position alone; a finished flag set by the test stays set until the test clears
    // it.
    void SeekToStart() override { State().positionMs = 0; }
    void Play() override {}
    void Pause() override {}
    void Resume() override {}
    void Stop() override {}
    int64_t LengthMs() const override { return State().lengthMs; }
    int64_t PositionMs() const override { return State().positionMs; }
    bool Finished() const override { return State().finished; }

private:
    // The map's operator[] adds a default state for a path it has not met, so a test may touch a
    // path before or after it is opened. This works from const methods because only the pointer is
    // const, not the map it points to.
    PlaybackState& State() const { return (*m_states)[m_path]; }
    std::shared_ptr<PlaybackStates> m_states;
    QString m_path;
};

// The window's player plays through steered playbacks from now on; the states are the test's.
std::shared_ptr<PlaybackStates> SteerPlayer(FilePlayer& player)
{
    auto states = std::make_shared<PlaybackStates>();
    // The lambda keeps its own reference to the map, and each playback it makes takes another. The
    // states therefore outlive any single playback, and what the test wrote for one file is still
    // there after the player has moved to another.
    player.SetPlaybackMaker([states] { return std::make_unique<SteeredPlayback>(states); });
    return states;
}

}  // namespace

// Tests that need a window build a WindowFixture of their own, so lists, player and messages start
// fresh each time. A slot ending in _data supplies the rows for the test of the same name.
class PlayerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void positionPercent_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("percent");
        // Percentages are cut, not rounded: 499 * 100 / 1000 is 49.9 and gives 49, so 100 appears
        // only at the very end.
        QTest::newRow("499 of 1000") << qint64(499) << qint64(1000) << 49;
        QTest::newRow("no length") << qint64(10) << qint64(0) << 0;
        QTest::newRow("the end") << qint64(1000) << qint64(1000) << 100;
        // Both values are beyond 2,147,483,647, the largest 32-bit int, and the multiplication by
        // 100 takes them further, so the whole calculation has to stay in 64 bits.
        QTest::newRow("long file, no overflow") << qint64(3'000'000'000) << qint64(4'000'000'000) << 75;
    }
    void positionPercent()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, length);
        QFETCH(int, percent);
        QCOMPARE(FilePlayer::PositionPercent(position, length), percent);
    }

    // One long sequence in which each step starts from the state the step before left, so steps
    // cannot be moved or dropped on their own.
    void stateTable()
    {
        WindowFixture f;
        const QString in = f.WriteWav("in.wav", 3.0);
        const QString other = f.WriteWav("other.wav", 3.0);
        const QString out = f.WriteMp3("out.mp3", 1.0);
        f.lists.AddFileEntry(in);
        f.lists.AddFileEntry(other);
        f.lists.OutputModel().Add(out);
        FilePlayer* player = f.players.Player();

        f.players.Play();  // nothing selected
        QCOMPARE(player->GetState(), FilePlayer::PlayerStopped);
        f.players.Pause();  // pause while nothing plays is ignored
        QCOMPARE(player->GetState(), FilePlayer::PlayerStopped);

        Select(f.dialog->OutputList(), {0});
        f.players.Play();  // only the output list has a selection
        QCOMPARE(player->GetFile(), out);
        QCOMPARE(player->GetState(), FilePlayer::PlayerPlaying);
        // The MP3 was written as 1 second, but an encoded length need not be exact, hence a lower
        // bound; the WAV below is compared exactly.
        QVERIFY(player->Length() >= 900);

        Select(f.dialog->InputList(), {0});
        // The output file is still playing here, so this also checks that Play switches to another
        // file without a Stop in between.
        f.players.Play();  // the input list comes first
        QCOMPARE(player->GetFile(), in);
        QCOMPARE(player->Length(), 3000);

        f.players.Pause();
        QCOMPARE(player->GetState(), FilePlayer::PlayerPaused);
        Deselect(f.dialog->InputList(), {0});
        // Moves the selection to the other file while the first is paused, so that a Play which
        // followed the selection would be caught by the file check below.
        Select(f.dialog->InputList(), {1});
        f.players.Play();  // continues the paused file whatever is selected
        QCOMPARE(player->GetState(), FilePlayer::PlayerPlaying);
        QCOMPARE(player->GetFile(), in);

        // The neighbour is counted from the playing file in row 0, not from the selection in row
        // 1, which has no row after it.
        f.players.Next();
        QCOMPARE(player->GetFile(), other);
        f.players.Next();  // the last entry: nothing
        QCOMPARE(player->GetFile(), other);
        f.players.Previous();
        QCOMPARE(player->GetFile(), in);
        f.players.Previous();  // the first entry: nothing
        QCOMPARE(player->GetFile(), in);

        // Gives the bar a value other than 0, so the check after Stop proves that Stop resets it.
        f.dialog->PositionBar()->SetPos(40);
        f.players.Stop();
        QCOMPARE(player->GetState(), FilePlayer::PlayerStopped);
        QCOMPARE(player->GetFile(), QString());
        QCOMPARE(f.dialog->PositionBar()->GetPos(), 0);
        QCOMPARE(player->GetPositionPercent(), 0);
        f.players.Next();  // after Stop: nothing
        QCOMPARE(player->GetState(), FilePlayer::PlayerStopped);
        // The ignored calls above, such as Play without a selection or Next on the last entry,
        // must stay silent too.
        QCOMPARE(f.messages->Messages().size(), 0);
    }

    void unplayableFileIsReported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not audio") << QByteArray("not audio") << QString();
        // A device asked for 1 Hz would hold every buffer for an hour, and closing it would wait;
        // such a file is no audio to begin with.
        QTest::newRow("1 Hz") << MakeWav(Pcm{1, 1, std::vector<int16_t>(64, 100)})
                              << QStringLiteral("sample rate of 1 Hz is below 1000 Hz: it is not audio");
    }
    void unplayableFileIsReported()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        WindowFixture f;
        const QString bogus = f.Folder() + "/bogus.wav";
        QVERIFY(WriteBytes(bogus, bytes));
        f.lists.AddFileEntry(bogus);
        Select(f.dialog->InputList(), {0});
        f.players.Play();
        QCOMPARE(f.messages->Texts().size(), 1);
        QVERIFY(f.messages->Texts()[0].startsWith("Cannot play " + bogus + ": "));
        QVERIFY(f.messages->Texts()[0].endsWith(reason));
        // A file that fails to open still becomes the player's file in the playing state. Its
        // length is 0, which PositionPercent turns into 0 instead of dividing by it.
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPlaying);
        QCOMPARE(f.players.Player()->Length(), 0);
        QCOMPARE(f.players.Player()->GetPositionPercent(), 0);
    }

    void fileThatPlaysToItsEnd()
    {
        WindowFixture f;
        const std::shared_ptr<PlaybackStates> playing = SteerPlayer(*f.players.Player());
        const QString file = f.WriteWav("short.wav");
        f.lists.AddFileEntry(file);
        Select(f.dialog->InputList(), {0});
        f.players.Play();
        const InputListModel& list = f.lists.InputModel();
        QCOMPARE(list.PlayingMarkShown(), PlayingMark::Playing);
        QCOMPARE(MarkOf(list, 0), RowMark::Playing);
        QCOMPARE(f.players.Player()->Length(), 3000);
        (*playing)[file].positionMs = 2000;
        // 2000 * 100 / 3000 is cut to 66. The bar must have taken this value before the end is set
        // below, because the last check expects it to be kept.
        QTRY_COMPARE(f.dialog->PositionBar()->GetPos(), 66);  // the position timer's next tick
        // The end: the position timer sees it and says so on the mark.
        (*playing)[file].positionMs = 3000;
        (*playing)[file].finished = true;
        QTRY_COMPARE(list.PlayingMarkShown(), PlayingMark::Ended);
        // The file stays the player's, still playing in its state; the bar refuses 100 and keeps
        // the last position before the end.
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPlaying);
        QCOMPARE(f.players.Player()->GetFile(), file);
        QCOMPARE(list.PlayingPath(), file);
        QCOMPARE(MarkOf(list, 0), RowMark::Ended);
        QCOMPARE(f.dialog->PositionBar()->GetPos(), 66);
    }

    void neighboursAfterTheEnd_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("then");
        QTest::newRow("next") << 0 << true << 1;
        QTest::newRow("previous") << 1 << false << 0;
    }
    void neighboursAfterTheEnd()
    {
        QFETCH(int, first);
        QFETCH(bool, next);
        QFETCH(int, then);
        WindowFixture f;
        const std::shared_ptr<PlaybackStates> playing = SteerPlayer(*f.players.Player());
        f.lists.AddFileEntry(f.WriteWav("a.wav"));
        f.lists.AddFileEntry(f.WriteWav("b.wav"));
        const InputListModel& list = f.lists.InputModel();
        SelectOnly(*f.dialog->InputList(), first);
        f.players.Play();
        QCOMPARE(f.players.Player()->GetFile(), list.PathAt(first));
        (*playing)[list.PathAt(first)].finished = true;
        // Waits until the player has noticed the end; stepping earlier would only test Next and
        // Previous on a file that is still playing.
        QTRY_COMPARE(list.PlayingMarkShown(), PlayingMark::Ended);
        if (next)
            f.players.Next();
        else
            f.players.Previous();
        // The step is counted from the ended file, which the player still holds. The neighbour has
        // another path and so a state that is not finished, and its mark goes back to Playing.
        QCOMPARE(f.players.Player()->GetFile(), list.PathAt(then));
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPlaying);
        QVERIFY(ShowsPlaying(list, then));
        QVERIFY(!ShowsPlaying(list, first));
        QCOMPARE(list.PlayingMarkShown(), PlayingMark::Playing);
    }

    // A track of an album image plays its own part of the image, and only its row shows the
    // mark; Next goes on to the next track's part, and removing another track's row lets it be.
    void aTrackPlaysOnlyItsPart()
    {
        WindowFixture f;
        const std::shared_ptr<PlaybackStates> playing = SteerPlayer(*f.players.Player());
        const QString image = f.WriteWav("image.wav", 3, 8000);
        const QString sheet = f.Folder() + "/album.cue";
        QVERIFY(WriteBytes(sheet, "FILE \"image.wav\" WAVE\n TRACK 01 AUDIO\n  TITLE \"One\"\n  INDEX 01 00:00:00\n"
                                  " TRACK 02 AUDIO\n  TITLE \"Two\"\n  INDEX 01 00:01:00\n"
                                  " TRACK 03 AUDIO\n  TITLE \"Three\"\n  INDEX 01 00:02:00\n"));
        // The result is the row of the last track added: three tracks fill rows 0 to 2.
        QCOMPARE(f.lists.AddFileEntry(sheet), 2);
        const InputListModel& list = f.lists.InputModel();
        // Has to exist before PlayEntry, since a spy records only signals sent after it was made.
        QSignalSpy told(&f.players, &PlayerController::NowPlaying);
        f.players.PlayEntry(ListSide::Input, 1);
        QCOMPARE(f.players.Player()->GetFile(), image);
        // CUE times are minutes:seconds:frames with 75 frames to a second. Track 2 starts at
        // 00:01:00, frame 75, and ends where track 3 starts, at 00:02:00, frame 150.
        QCOMPARE((*playing)[image].part.first, int64_t(75));
        QCOMPARE((*playing)[image].part.end, int64_t(150));
        QCOMPARE((*playing)[image].part.perSecond, int64_t(75));
        QCOMPARE((QList<bool>{ShowsPlaying(list, 0), ShowsPlaying(list, 1), ShowsPlaying(list, 2)}),
                 (QList<bool>{false, true, false}));
        QVERIFY(!told.isEmpty());
        QCOMPARE(told.last().first().toString(), QStringLiteral("Playing: 02 - Two"));
        f.players.Next();
        QCOMPARE((*playing)[image].part.first, int64_t(150));
        // The last track has no successor to end it; -1 stands for playing to the end of the
        // image.
        QCOMPARE((*playing)[image].part.end, int64_t(-1));
        QCOMPARE((QList<bool>{ShowsPlaying(list, 0), ShowsPlaying(list, 1), ShowsPlaying(list, 2)}),
                 (QList<bool>{false, false, true}));
        // The first track's row goes; the third, of the same image, plays on.
        SelectOnly(*f.dialog->InputList(), 0);
        f.lists.DeleteSelected(ListSide::Input);
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPlaying);
        // With the first row gone, the third track has moved from row 2 to row 1 and takes its
        // mark along.
        QVERIFY(ShowsPlaying(list, 1));
    }

    void pauseShowsOnTheMark()
    {
        WindowFixture f;
        SteerPlayer(*f.players.Player());  // it never reaches its end meanwhile
        f.lists.AddFileEntry(f.WriteWav("long.wav"));
        const InputListModel& list = f.lists.InputModel();
        Select(f.dialog->InputList(), {0});
        f.players.Play();
        QCOMPARE(list.PlayingMarkShown(), PlayingMark::Playing);
        f.players.Pause();
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPaused);
        QCOMPARE(MarkOf(list, 0), RowMark::Paused);
        QCOMPARE(list.PlayingMarkShown(), PlayingMark::Paused);
        f.players.Play();  // resumes
        QCOMPARE(MarkOf(list, 0), RowMark::Playing);
    }

};

WENDRAKE_THREADED_TEST(PlayerTest)
#include "player_test.moc"
