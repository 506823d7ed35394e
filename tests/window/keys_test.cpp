// The window's shortcut keys: each presses its button from anywhere in the window, does nothing
// while its button is disabled, and is told to assistive technology as the button's key.
#include "core/settings/output_options.h"
#include "ui/options/options_sheet.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_list_view.h"
#include "support/test_main.h"
#include "ui/main/input_list_model.h"
#include "ui/main/file_player.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace test;

namespace {

// Sends the key to the widget with focus, as a real key press would arrive, and to the window only
// when nothing has focus. That way a shortcut has to work from inside a child such as the input
// list. Ctrl+O is split into Key_O and the Control modifier.
void Press(QWidget* window, const QKeySequence& keys)
{
    // Only the first combination is sent, so a sequence of several steps, such as "Ctrl+K,
    // Ctrl+C", would be cut to its first.
    const QKeyCombination key = keys[0];
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key.key(),
                    key.keyboardModifiers());
}

// Puts the window in the state the key tests start from: shown, active and with focus in the input
// list, not on the button whose key is pressed. Window shortcuts fire only in an active window,
// hence the wait before the focus is set.
void ShowActive(WindowFixture& f)
{
    f.dialog->show();
    QApplication::setActiveWindow(f.dialog.get());
    QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
    f.dialog->InputList()->setFocus(Qt::OtherFocusReason);
}

}  // namespace

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for the one
// it is named after. The tests build their own WindowFixture, so what one opens or adds does not
// count in the next.
class KeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyShortcutIsAButtonsKey_data()
    {
        // QFETCH needs the exact type declared here, which is why the ids are cast to int in the
        // rows.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("keys");
        using namespace skin_layout;
        QTest::newRow("add files") << int(kIdAdd) << "Ctrl+O";
        QTest::newRow("options") << int(kIdOptions) << "Ctrl+,";
        QTest::newRow("help") << int(kIdHelp) << "F1";
        QTest::newRow("play or pause") << int(kIdPlay) << "Ctrl+P";
        QTest::newRow("quit") << int(kIdClose) << "Ctrl+Q";
    }
    void everyShortcutIsAButtonsKey()
    {
        QFETCH(int, id);
        QFETCH(QString, keys);
        QAccessible::setActive(true);
        WindowFixture f;
        SkinButton* button = f.dialog->Button(id);
        QCOMPARE(button->shortcut(), QKeySequence(keys, QKeySequence::PortableText));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface && iface->actionInterface());
        // Buttons report the key as the platform shows it, which on macOS means symbols, while the
        // rows hold the portable spelling. Where Ctrl+O is shown unchanged, the bindings must join
        // to ";;Ctrl+O": mnemonic and path empty, accelerator third.
        const QString shown =
            QKeySequence(keys, QKeySequence::PortableText).toString(QKeySequence::NativeText);
        QCOMPARE(iface->text(QAccessible::Accelerator), shown);
        // Joined by the bridge into "mnemonic;path;accelerator", from which readers take it.
        QCOMPARE(iface->actionInterface()
                     ->keyBindingsForAction(QAccessibleActionInterface::pressAction())
                     .join(QLatin1Char(';')),
                 QStringLiteral(";;") + shown);
        // The help page lists it.
        QFile help(QStringLiteral(WENDRAKE_HELP_PAGE));
        QVERIFY(help.open(QIODevice::ReadOnly));
        // The raw page is searched for the portable spelling inside a single element, as in
        // <kbd>Ctrl+O</kbd>, so splitting a key over two elements fails the row.
        QVERIFY2(QString::fromUtf8(help.readAll()).contains(QStringLiteral("<kbd>%1</kbd>").arg(keys)),
                 qPrintable(keys));
    }

    // A reader presses a button through its default action, as long as the button can be used.
    void aReaderPressesAButton()
    {
        QAccessible::setActive(true);
        WindowFixture f;
        SkinButton* help = f.dialog->Button(skin_layout::kIdHelp);
        QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(help)->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.shell->Opened().size(), 1);
        help->EnableButton(false);
        QVERIFY(!actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Called although the action is no longer offered, because a reader may still hold the
        // interface from before. The count staying at 1, not 2, shows that the disabled button
        // ignored it.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.shell->Opened().size(), 1);
    }

    void ctrlOAddsFiles()
    {
        WindowFixture f;
        const QString wav = f.WriteWav(QStringLiteral("a.wav"));
        // The answer must be in place before the key is pressed, as the press itself asks for the
        // files.
        f.AnswerOpenFiles({wav});
        ShowActive(f);
        Press(f.dialog.get(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(EntryPaths(f.lists.InputModel()), QStringList{wav});
    }

    void ctrlCommaOpensTheOptions()
    {
        WindowFixture f;
        ShowActive(f);
        bool shown = false;
        // Armed before the press because the check follows it directly: the timer can fire only in
        // the event loop the modal sheet runs inside Press. Rejecting the sheet ends that loop and
        // lets Press return.
        QTimer::singleShot(0, [&shown] {
            if (auto* sheet = qobject_cast<OptionsSheet*>(QApplication::activeModalWidget())) {
                shown = true;
                sheet->reject();
            }
        });
        Press(f.dialog.get(), QKeySequence(QStringLiteral("Ctrl+,")));
        QVERIFY(shown);
    }

    void f1OpensTheHelpPage()
    {
        WindowFixture f;
        ShowActive(f);
        Press(f.dialog.get(), QKeySequence(QStringLiteral("F1")));
        QCOMPARE(f.shell->Opened().size(), 1);
        // toLocalFile is empty for a URL that is not a file's, so a web address would fail here
        // too.
        QVERIFY(f.shell->Opened().first().toLocalFile().endsWith(QStringLiteral("/help.html")));
    }

    // One key plays the selected file, pauses it, and goes on playing it.
    void ctrlPPlaysAndPauses()
    {
        WindowFixture f;
        // Thirty seconds of sound keep the file from ending by itself between the three presses.
        f.lists.AddFileEntry(f.WriteWav(QStringLiteral("long.wav"), 30.0));
        ShowActive(f);
        f.lists.SelectOnly(0);
        const QKeySequence keys(QStringLiteral("Ctrl+P"));
        Press(f.dialog.get(), keys);
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPlaying);
        QCOMPARE(f.players.Player()->GetFile(), f.lists.InputModel().PathAt(0));
        Press(f.dialog.get(), keys);
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPaused);
        Press(f.dialog.get(), keys);
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPlaying);
        f.players.Stop();
    }

    void ctrlQQuits()
    {
        WindowFixture f;
        ShowActive(f);
        Press(f.dialog.get(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QVERIFY(!f.dialog->isVisible());
    }

    // While a batch runs, the keys of the buttons it disables do nothing; quitting still asks.
    void aDisabledButtonsKeyDoesNothing()
    {
        WindowFixture f;
        // Long enough for the batch to be still at work when the keys are pressed.
        f.lists.AddFileEntry(f.WriteWav(QStringLiteral("long.wav"), 30.0));
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
        ShowActive(f);
        // With the row selected, Ctrl+P would have a file to play, so a player that stays stopped
        // is due to the disabled button and not to an empty selection.
        f.dialog->InputList()->selectAll();
        f.conversions.WavToMp3();
        QVERIFY(f.conversions.Running());
        // Had Ctrl+O got through, this answer would have added a second row; the count of 1 below
        // rules that out.
        f.AnswerOpenFiles({f.WriteWav(QStringLiteral("more.wav"))});
        Press(f.dialog.get(), QKeySequence(QStringLiteral("Ctrl+O")));
        Press(f.dialog.get(), QKeySequence(QStringLiteral("F1")));
        Press(f.dialog.get(), QKeySequence(QStringLiteral("Ctrl+P")));
        QCOMPARE(f.lists.InputModel().rowCount(), 1);
        QVERIFY(f.shell->Opened().isEmpty());
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerStopped);
        f.dialog->OnCommand(skin_layout::kIdWavToMp3);  // Cancel
        // The cancelled job has to end before the fixture it works with is destroyed.
        QVERIFY(WaitForJob(*f.dialog));
    }
};

WENDRAKE_TEST(KeysTest)
#include "keys_test.moc"
