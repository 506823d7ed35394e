// Converted files named by their tags, and a folder's cover copied beside them.
#include "core/batch/batch_model.h"
#include "core/batch/name_pattern.h"
#include "core/tags/tag_transfer.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <taglib/id3v2tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace test;

namespace {

// "One;;Two" is two values.
CarriedTags Tags(const QMap<QString, QString>& values)
{
    // A value without ";;" still becomes a list, of one entry, so a plain tag and a tag with
    // several values reach the name code in the same shape.
    CarriedTags tags;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        tags.properties[it.key()] = it.value().split(QStringLiteral(";;"));
    return tags;
}

// Returns an empty folder below the test home. What an earlier run or an earlier data row left
// there is deleted first, because the tests compare whole folder listings. A second call with the
// same name therefore wipes the files made after the first.
QString Folder(const QString& name)
{
    const QString path = TestHome() + "/naming/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// A short WAV with the tags in its id3 chunk.
QString WriteTaggedWav(const QString& path, const QMap<QString, QString>& values)
{
    // Failures come back as an empty path, since QVERIFY returns from the function it stands in
    // and belongs in the test slot itself. Callers have to check the path before using it.
    if (!WriteBytes(path, MakeWav(Tone(440, 22050, 1, 0.2))))
        return {};
    // TagLib edits a file that already exists, so the WAV bytes have to be on disk before this
    // line.
    TagLib::RIFF::WAV::File file(QFile::encodeName(path).constData());
    TagLib::PropertyMap map;
    // Values go through UTF-8 on both sides, so names outside ASCII reach the tag unchanged.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key().toStdString(), TagLib::String(it.value().toStdString(), TagLib::String::UTF8));
    file.ID3v2Tag()->setProperties(map);
    return file.save() ? path : QString();
}


}  // namespace

// Tests naming at two levels: ExpandNamePattern and CheckNamePattern called directly on table
// rows, then whole batches run through BatchModel with real files. Each slot ending in _data fills
// the table for the slot of the same name, which QtTest runs once per row. The tests share no
// members, only the folders below the test home.
class NamingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void patternsExpand_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("tags");  // KEY=value pairs
        QTest::addColumn<QString>("name");      // empty: the source keeps its own name
        const QStringList full = {"ARTIST=Mila Ferreira", "ALBUM=Night Owls", "TITLE=Blue Hour",
                                  "TRACKNUMBER=3/12", "DATE=2019-05-01", "DISCNUMBER=1/2"};
        // Each slash of the pattern starts a folder. Of TRACKNUMBER "3/12" the part before the
        // slash counts, and :02 pads it, so 3 becomes 03.
        QTest::newRow("folders and padding") << "{artist}/{album}/{track:02} - {title}" << full
                                             << "Mila Ferreira/Night Owls/03 - Blue Hour";
        // {year} takes 2019 out of the full date 2019-05-01, {disc} takes 1 out of "1/2", and :03
        // pads track 3 to 003.
        QTest::newRow("year and disc") << "{year} {disc}-{track:03}" << full << "2019 1-003";
        // The title is there but ALBUMARTIST is not, and one field without a value fails the whole
        // name instead of leaving a folder with an empty name.
        QTest::newRow("missing tag") << "{albumartist}/{title}" << full << "";
        // A value made of spaces counts as no value, just like a missing tag.
        QTest::newRow("blank tag") << "{genre}" << (QStringList(full) << "GENRE=   ") << "";
        // Slashes inside values become "_", so the folder depth is set by the pattern and not by
        // the tags: AC/DC stays one folder.
        QTest::newRow("slash in a value") << "{artist}/{title}"
                                          << QStringList{"ARTIST=AC/DC", "TITLE=Either/Or"} << "AC_DC/Either_Or";
        QTest::newRow("refused characters") << "{title}" << QStringList{"TITLE=What? \"Yes\": <no>|*\\"}
                                            << "What_ _Yes__ _no____";
        // Dots at the start or end of a name become "_", so ".." turns into "__" and cannot climb
        // to the parent folder, and ".hidden." turns into "_hidden_".
        QTest::newRow("hidden and parent names") << "{artist}/{title}" << QStringList{"ARTIST=..", "TITLE=.hidden."}
                                                 << "__/_hidden_";
        // Only the last dot of "R.E.M." is replaced; the two inside stay.
        QTest::newRow("trailing dot kept as _") << "{artist}/{album}" << QStringList{"ARTIST=R.E.M.", "ALBUM=Out Of Time"}
                                                << "R.E.M_/Out Of Time";
        // The ends are cleaned after the fields are filled in, so text of the pattern is covered
        // too: "A " loses its space, while "B." ends in "_" and not in nothing.
        QTest::newRow("pattern's space trimmed, its dot kept") << "{artist} /{title}."
                                                               << QStringList{"ARTIST=A", "TITLE=B"} << "A/B_";
        // Names that Windows reserves for devices are replaced whatever their case, and also when
        // an extension follows: NUL.remix becomes _.remix, with the rest kept.
        QTest::newRow("device names") << "{artist}/{album}/{title}"
                                      << QStringList{"ARTIST=Con", "ALBUM=lpt1", "TITLE=NUL.remix"}
                                      << "_/_/_.remix";
        // The match is on the whole name before the dot. Console merely begins with CON, and COM10
        // has one digit too many to be a device.
        QTest::newRow("names that only start like one") << "{artist}/{title}"
                                                        << QStringList{"ARTIST=Console", "TITLE=COM10"}
                                                        << "Console/COM10";
        QTest::newRow("first choice with a value") << "{albumartist|artist}/{title}"
                                                   << QStringList{"ARTIST=Band", "TITLE=T1"} << "Band/T1";
        QTest::newRow("first choice taken") << "{albumartist|artist}/{title}"
                                            << QStringList{"ALBUMARTIST=Various", "ARTIST=Band", "TITLE=T1"}
                                            << "Various/T1";
        // The last choice may be plain text, used as it stands: without a track number the name
        // gets the literal 00, which the :02 of the field before it does not touch.
        QTest::newRow("text at the end") << "{album|Unknown album}/{track:02|00} {title}"
                                         << QStringList{"TITLE=T1"} << "Unknown album/00 T1";
        QTest::newRow("no choice has a value") << "{albumartist|artist}/{title}" << QStringList{"TITLE=T1"} << "";
        // "Café" decomposed (e + combining acute) and composed make one folder.
        QTest::newRow("composed form") << "{artist}" << QStringList{QString::fromUtf8("ARTIST=Cafe\u0301")}
                                       << QString::fromUtf8("Caf\u00e9");
        QTest::newRow("first of several values") << "{artist} - {title}"
                                                 << QStringList{"ARTIST=One;;Two", "TITLE=Song"} << "One - Song";
        // The character takes three bytes in UTF-8, so a 67th would make 201 bytes. The cut falls
        // between characters and leaves no broken one at the end.
        QTest::newRow("long title cut") << "{title}" << QStringList{"TITLE=" + QString(150, QChar(0x97F3))}
                                        << QString(66, QChar(0x97F3));  // 198 of 200 bytes
        QTest::newRow("dot inside kept") << "{artist} - {title}" << QStringList{"ARTIST=.38 Special", "TITLE=Hold On"}
                                         << "_38 Special - Hold On";
    }
    void patternsExpand()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, tags);
        QFETCH(QString, name);
        QMap<QString, QString> values;
        // Splits at the first "=" alone: section('=', 1) returns everything after it, so a value
        // may hold further equals signs.
        for (const QString& pair : tags)
            values.insert(pair.section('=', 0, 0), pair.section('=', 1));
        // A failed expansion turns into an empty string here, which is what the rows with an empty
        // name expect. The wording of the reason is tested separately below.
        QCOMPARE(ExpandNamePattern(pattern, Tags(values)).ValueOr(QString()), name);
    }

    // {albumartist|artist} is satisfied by ARTIST, so the reason has to pass over it and name
    // {album}, the first field left without a value, followed by the pattern as the user wrote it.
    void theMissingFieldIsNamed()
    {
        const auto expanded =
            ExpandNamePattern("{albumartist|artist}/{album}/{title}", Tags({{"ARTIST", "Band"}, {"TITLE", "T1"}}));
        QVERIFY(!expanded);
        QCOMPARE(expanded.Reason(),
                 QStringLiteral("no tag for {album} of the naming pattern {albumartist|artist}/{album}/{title}"));
    }

    // CheckNamePattern sees the pattern without any tags, so these rows cover mistakes that can be
    // reported before a file is read.
    void badPatternsAreRefused_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("problem");  // a word of the reason; empty: usable
        QTest::newRow("good") << "{artist}/{album}/{track:02} - {title}" << "";
        QTest::newRow("unknown field") << "{composer}/{title}" << "unknown field {composer}";
        QTest::newRow("absolute") << "/{title}" << "starts with a slash";
        QTest::newRow("parent folder") << "../{title}" << "\"..\"";
        QTest::newRow("empty folder") << "{artist}//{title}" << "empty";
        QTest::newRow("stray brace") << "{title" << "brace";
        // Spaces alone count as an empty pattern.
        QTest::newRow("empty") << "  " << "empty";
        QTest::newRow("choices") << "{albumartist|artist}/{album|Unknown album}" << "";
        // Text is accepted as the last choice. In an earlier place the word is read as a field
        // name, so Unknown is refused even though artist after it is valid.
        QTest::newRow("text before a field") << "{Unknown|artist}" << "unknown field {Unknown}";
        QTest::newRow("empty choice") << "{album|}" << "empty choice";
        // Without a "|" the word in braces has to be a known field. A typing mistake is therefore
        // reported and does not end up as text in every file name.
        QTest::newRow("unknown field alone") << "{artst}" << "unknown field {artst}";
    }
    void badPatternsAreRefused()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, problem);
        const Result<void> checked = CheckNamePattern(pattern);
        // The reason is fetched before the result is tested, so that a failing row of either kind
        // can print it.
        const QString& said = checked.Reason();
        if (problem.isEmpty())
            QVERIFY2(checked, qPrintable(said));
        else
            QVERIFY2(!checked && said.contains(problem), qPrintable(said));
    }

    // A batch names its outputs by the pattern: folders made, a file without the tags keeps its
    // name, two files that would share a name are told apart, and the cover comes along once.
    void aBatchNamesByTags()
    {
        const QString in = Folder("in");
        const QString out = Folder("out");
        // a.wav and b.wav carry the same tags on purpose, so both expand to "AC_DC/Live/01 - One".
        // c.wav has no album, so its pattern fails and it becomes c.mp3 directly in the output
        // folder.
        const QStringList sources = {
            WriteTaggedWav(in + "/a.wav", {{"ARTIST", "AC/DC"}, {"ALBUM", "Live"}, {"TITLE", "One"}, {"TRACKNUMBER", "1"}}),
            WriteTaggedWav(in + "/b.wav", {{"ARTIST", "AC/DC"}, {"ALBUM", "Live"}, {"TITLE", "One"}, {"TRACKNUMBER", "1"}}),
            WriteTaggedWav(in + "/c.wav", {{"ARTIST", "Solo"}, {"TITLE", "No Album"}}),
        };
        for (const QString& source : sources)
            QVERIFY(!source.isEmpty());
        QVERIFY(WriteBytes(in + "/Cover.JPG", "jpeg bytes"));
        BatchModel model;
        BatchPlan plan;
        for (const QString& source : sources)
            plan.items.push_back({model.Add(source), QString(), Conversion::ToMp3, QString()});
        plan.options.SetOutputOpt(kOutputToFolder);
        plan.options.SetOutputPath(out);
        plan.options.SetPromptForOverwrite(0);
        plan.options.SetReplayGain(0);
        plan.options.SetNamePattern(QStringLiteral("{artist}/{album}/{track:02} - {title}"));
        plan.options.SetCopyCover(1);
        plan.encoder = PlainEncoderSettings();
        plan.workers = 2;
        plan.diagnostics = nullptr;
        // The spy is connected before Start, so the signal cannot slip past it. wait then runs the
        // event loop for up to two minutes.
        QSignalSpy finished(&model, &BatchModel::BatchFinished);
        QVERIFY(model.Start(std::move(plan)));
        QVERIFY(finished.wait(120000));
        QCOMPARE(model.Counts().converted, 3);
        // The cover goes into the album's own folder, not into the output folder all share.
        QCOMPARE(FilesBelow(out), (QStringList{"AC_DC/Live/01 - One (2).mp3", "AC_DC/Live/01 - One.mp3",
                                         "AC_DC/Live/Cover.JPG", "c.mp3"}));
        QCOMPARE(ReadBytes(out + "/AC_DC/Live/Cover.JPG"), QByteArray("jpeg bytes"));
        // With two workers b.wav may finish first, yet the entry added first has to get the plain
        // name and the second the "(2)".
        QCOMPARE(model.Entry(model.IdAt(0))->target, out + "/AC_DC/Live/01 - One.mp3");
    }

    // A folder's tree kept below the output folder gives way to the pattern (never the tree,
    // then the pattern), for the command line's --output-dir and the window's options alike; a
    // file the pattern cannot name keeps its place in the tree and its name, with a warning.
    void aPatternAloneNamesThePath_data()
    {
        QTest::addColumn<bool>("outputFolderGiven");
        QTest::newRow("output folder of the command line") << true;
        QTest::newRow("output folder of the options") << false;
    }
    void aPatternAloneNamesThePath()
    {
        QFETCH(bool, outputFolderGiven);
        const QString in = Folder("lib/Band/Album");
        const QString out = Folder("nested-out");
        // t1.wav has every tag the pattern asks for. t2.wav lacks ALBUM, so it is the one that
        // falls back to its place in the tree.
        const QStringList sources = {
            WriteTaggedWav(in + "/t1.wav", {{"ARTIST", "Band"}, {"ALBUM", "Album"}, {"TITLE", "T1"}, {"TRACKNUMBER", "1"}}),
            WriteTaggedWav(in + "/t2.wav", {{"ARTIST", "Band"}, {"TITLE", "T2"}, {"TRACKNUMBER", "2"}}),
        };
        for (const QString& source : sources)
            QVERIFY(!source.isEmpty());
        BatchModel model;
        BatchPlan plan;
        // Every item names its folder in the kept tree, out/Band/Album. If that were joined with
        // the pattern, t1 would land in Band/Album/Band/Album. The last field is the output folder
        // given per item, or empty to leave it to the options.
        for (const QString& source : sources)
            plan.items.push_back({model.Add(source), QString(), Conversion::ToMp3, out + "/Band/Album",
                                  outputFolderGiven ? out : QString()});
        plan.options.SetOutputOpt(kOutputToFolder);
        // When the item brings its own output folder, the options point somewhere else. A file
        // written there would be missing from the listing of out, which shows that the item's
        // folder wins.
        plan.options.SetOutputPath(outputFolderGiven ? Folder("unused-out") : out);
        plan.options.SetPromptForOverwrite(0);
        plan.options.SetReplayGain(0);
        plan.options.SetNamePattern(QStringLiteral("{artist}/{album}/{track:02} - {title}"));
        plan.encoder = PlainEncoderSettings();
        plan.diagnostics = nullptr;
        QSignalSpy noted(&model, &BatchModel::EntryNoted);
        QSignalSpy finished(&model, &BatchModel::BatchFinished);
        QVERIFY(model.Start(std::move(plan)));
        QVERIFY(finished.wait(120000));
        QCOMPARE(model.Counts().converted, 2);
        QCOMPARE(FilesBelow(out), (QStringList{"Band/Album/01 - T1.mp3", "Band/Album/t2.mp3"}));
        // One note for two files: t1 was named by the pattern and has nothing to report.
        QCOMPARE(noted.count(), 1);
        QCOMPARE(noted[0][0].value<EntryId>(), model.IdAt(1));
        const auto note = noted[0][1].value<RunNote>();
        QCOMPARE(note.kind, RunNote::Kind::Warning);
        QVERIFY2(note.text.contains("{album}"), qPrintable(note.text));
        // The note sent with the signal must also be stored on the entry, so a view that reads the
        // entry later shows the same warning.
        QCOMPARE(model.Entry(model.IdAt(1))->notes, RunNotes{note});
        QVERIFY(model.Entry(model.IdAt(0))->notes.empty());
    }
};

WENDRAKE_TEST(NamingTest)
#include "naming_test.moc"
