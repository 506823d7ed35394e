// A file's name and its tags are shown as the text they are on every surface of the window:
// never read as HTML (an <img> that loads a device without end, an <a> that opens a browser)
// and never with a raw control code.
#include "ui/options/general_page.h"
#include "ui/options/options_sheet.h"
#include "core/io/messagebox.h"
#include "ui/skin/plain_text.h"
#include "ui/skin/skin_list_view.h"
#include "support/test_main.h"
#include "ui/tageditor/tag_editor_dialog.h"
#include "core/tags/tag_writer.h"
#include "ui/main/desktop_notifier.h"
#include "ui/main/input_list_model.h"
#include "ui/main/output_list_model.h"
#include "ui/main/qt_services.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

using namespace test;

namespace {

// What a text that Qt may take for HTML shows to the reader.
QString AsShown(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The tooltip the list shows for a row, asked as the mouse asks.
QString RowToolTip(SkinListView* list, int row)
{
    QToolTip::hideText();
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QHelpEvent event(QEvent::ToolTip, rect.center(), list->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class PlainNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void surfacesShowNamesAsText_data()
    {
        QTest::addColumn<QString>("name");
        // A slash cannot be in a name: the markup spells it as an entity, as a crafted name does.
        QTest::newRow("image of a device") << QStringLiteral("<img src=\"&#47;dev&#47;null\" width=9>b.mp3");
        QTest::newRow("link") << QStringLiteral("<a href=\"https:&#47;&#47;example.org\">go<&#47;a>.mp3");
        QTest::newRow("bold and an ampersand") << QStringLiteral("<b>loud<&#47;b> & clear.mp3");
        QTest::newRow("entity only") << QStringLiteral("&lt;not a tag&gt;.mp3");
    }
    void surfacesShowNamesAsText()
    {
        QFETCH(QString, name);
        WindowFixture f;
        const QString path = f.WriteMp3(name, 0.2);
        Id3v1Fields fields;
        ID3V1Texts texts;
        texts.title = QStringLiteral("<i>it<&#47;i> & <u>x<&#47;u>");
        texts.artist = name.left(30);
        QVERIFY(WriteID3V1(fields, path, texts, 12));

        // The lists: the row says the name; its tooltip shows path, details and all as text.
        QVERIFY(f.lists.AddFileEntry(path) >= 0);
        f.lists.OutputModel().Add(path);
        f.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get(), 30000));
        QCOMPARE(f.lists.InputModel().data(f.lists.InputModel().index(0, 0)).toString(), name);
        for (SkinListView* list : {f.dialog->InputList(), f.dialog->OutputList()}) {
            const QString wanted = list->model()->index(0, 0).data(Qt::ToolTipRole).toString();
            QVERIFY(wanted.startsWith(path));
            const QString tip = RowToolTip(list, 0);
            QVERIFY2(!tip.isEmpty(), qPrintable(list->accessibleName()));
            QCOMPARE(AsShown(tip), wanted);
            QVERIFY(!tip.contains(QStringLiteral("<img")) && !tip.contains(QStringLiteral("<a ")));
        }
        QToolTip::hideText();

        // The tag editor: the file's label, its tooltip, the tag values in their boxes.
        {
            TagEditorDialog editor(path, QStringLiteral("Wendrake"));
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor, 30000));
            bool named = false;
            for (const QLabel* label : editor.findChildren<QLabel*>()) {
                if (label->text().contains(QStringLiteral(".mp3"))) {
                    named = true;
                    QCOMPARE(int(label->textFormat()), int(Qt::PlainText));
                    QCOMPARE(label->text(), name);
                    QCOMPARE(AsShown(label->toolTip()), path);
                }
                QCOMPARE(AsShown(label->text(), label->textFormat()).contains(QLatin1Char('<')),
                         label->text().contains(QLatin1Char('<')));
            }
            QVERIFY(named);
            QCOMPARE(editor.TitleEdit()->text(), texts.title);
            QCOMPARE(editor.ArtistEdit()->text(), texts.artist);
        }

        // Every box the program shows, a question naming the file among them.
        ResumeQuestions();  // an earlier window's shutdown may have silenced them
        const auto previous = platform::InstallMessageBoxHandler(MakeQtMessageBox());
        f.questions.LeaveOpen();  // the four-answer box too is answered below
        const QString question = QStringLiteral("Do you want to overwrite the file %1?").arg(path);
        for (const auto buttons : {platform::MessageButtons::Ok, platform::MessageButtons::YesNo,
                                   platform::MessageButtons::OkOpenLog, platform::MessageButtons::YesNoAll}) {
            int format = -1;
            QString shown;
            WhenBoxShows([&](QMessageBox& box) {
                format = int(box.textFormat());
                shown = box.text();
                box.reject();
            });
            platform::ShowMessage(question, QStringLiteral("Wendrake"), buttons);
            QCOMPARE(format, int(Qt::PlainText));
            QCOMPARE(shown, question);
        }
        platform::InstallMessageBoxHandler(previous);

        // A notification's body is markup to the desktop: it says the text.
        QCOMPARE(AsShown(DesktopNotifier::NotificationBody(name), Qt::RichText), name);
    }

    // The options sheet quotes a naming pattern it cannot use as it was typed.
    void patternProblemQuotesAsText()
    {
        OutputSettings options;
        OptionsSheet sheet(QStringLiteral("Options"));
        sheet.SetOutputOptions(&options);
        GeneralOptionsPage* page = sheet.GeneralPage();
        page->NameByTagsCheck()->setChecked(true);
        page->PatternEdit()->setText(QStringLiteral("<img src=\"x\">{nonsense}"));
        QVERIFY(!page->PatternProblem()->text().isEmpty());
        QCOMPARE(int(page->PatternProblem()->textFormat()), int(Qt::PlainText));
    }

    // A control code in a name shows as an escape, never raw; line breaks of our own stay.
    void controlCodesAreShownEscaped()
    {
        QCOMPARE(ShownText(QStringLiteral("a\x1b[2Jb.mp3")), QStringLiteral("a\\x1b[2Jb.mp3"));
        QCOMPARE(ShownText(QStringLiteral("first\nsecond")), QStringLiteral("first\nsecond"));
        const QString tip = PlainToolTip(QStringLiteral("<b>x</b>\nbell\x07"));
        QCOMPARE(AsShown(tip), QStringLiteral("<b>x</b>\nbell\\x07"));
        QLabel label;
        SetPlainText(&label, QStringLiteral("<b>x</b>\x1b"));
        QCOMPARE(int(label.textFormat()), int(Qt::PlainText));
        QCOMPARE(label.text(), QStringLiteral("<b>x</b>\\x1b"));
    }
};

WENDRAKE_TEST(PlainNamesTest)
#include "plain_names_test.moc"
