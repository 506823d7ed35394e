/*
 * Checks how source paths become a batch plan along two routes that have to agree. PlanBatch takes
 * sources with their ids and returns the plan's items along with the ids it left out.
 * PlanListedBatch takes a ListedItems already filled with paths and conversions, and its plan is
 * read by index through plan.listed while plan.items stays empty. The helpers feed both routes the
 * same paths and flatten either plan to text, so that order and formats can be compared. Further
 * cases look at what a plan carries into the run: ids, target folders, cue tracks, settings, and
 * the sources its targets must not replace.
 */
#include "core/batch/batch_planning.h"
#include "core/batch/listed_items.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Ids count up from 1 in the order given, so the path at position i has the id i + 1: a 4 in the
// tables below means the fourth path.
std::vector<PlanSource> SourcesNamed(const QStringList& paths)
{
    std::vector<PlanSource> sources;
    EntryId id = 0;
    for (const QString& path : paths)
        sources.push_back({++id, path});
    return sources;
}

// The plan's items as "path>format", in the order they start.
QStringList ItemsOf(const BatchPlan& plan)
{
    QStringList items;
    for (const BatchPlan::Item& item : plan.items)
        items << item.source + ">" + FormatName(item.conversion);
    // Whole plans keep their items in plan.items, listed ones behind plan.listed; reading both
    // lets one helper serve either kind. A null plan.listed ends this loop before its first step.
    for (size_t i = 0; plan.listed && i < plan.listed->Count(); ++i) {
        const BatchPlan::Item item = plan.listed->At(i);
        items << item.source + ">" + FormatName(item.conversion);
    }
    return items;
}

// The plan convert makes of paths, each listed as convert lists it: with its direction's conversion.
BatchPlan ListedPlan(const QStringList& paths, BatchSettings settings)
{
    // Paths without a conversion in this direction are dropped here, before planning, so the plan
    // that comes back has no ids left out to report. The direction is read in the loop because
    // settings is moved away in the return.
    auto items = std::make_shared<ListedItems>();
    for (const QString& path : paths)
        if (const std::optional<Conversion> conversion = ConversionFor(path, settings.direction))
            items->Add(path, *conversion, {}, {});
    return PlanListedBatch(std::move(items), std::move(settings));
}

}  // namespace

// QTest runs the private slots in the order they are declared, and runs a slot once for each row
// its namesake ending in _data adds. The two are paired by name alone, and QFETCH finds a column
// by the name given to addColumn, so these have to be renamed together.
class BatchPlanningTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachSourceTakesItsDirectionsConversion_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<EntryId>>("leftOut");
        const QStringList mixed{"a.wav", "b.mp3", "c.flac", "d.txt", "e.WAV"};
        // MP3s are decoded first; the encodings follow in the list's order.
        QTest::newRow("either way") << int(ConvertTo::Auto) << mixed
                                    << QStringList{"b.mp3>WAV", "a.wav>MP3", "c.flac>MP3", "e.WAV>MP3"}
                                    << QList<EntryId>{4};
        QTest::newRow("to MP3") << int(ConvertTo::Mp3) << mixed
                                << QStringList{"a.wav>MP3", "c.flac>MP3", "e.WAV>MP3"} << QList<EntryId>{2, 4};
        QTest::newRow("to WAV") << int(ConvertTo::Wav) << mixed << QStringList{"b.mp3>WAV", "c.flac>WAV"}
                                << QList<EntryId>{1, 4, 5};
        // FLAC to FLAC is taken, unlike MP3 to MP3 and WAV to WAV in the rows above. That leaves
        // out b.mp3 (id 2) and d.txt (id 4).
        QTest::newRow("to FLAC") << int(ConvertTo::Flac) << mixed
                                 << QStringList{"a.wav>FLAC", "c.flac>FLAC", "e.WAV>FLAC"} << QList<EntryId>{2, 4};
        QTest::newRow("nothing taken") << int(ConvertTo::Opus) << QStringList{"x.mp3", "y.txt"} << QStringList{}
                                       << QList<EntryId>{1, 2};
    }

    void eachSourceTakesItsDirectionsConversion()
    {
        QFETCH(int, direction);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, items);
        QFETCH(QList<EntryId>, leftOut);
        BatchSettings settings;
        settings.direction = ConvertTo(direction);
        const PlannedBatch planned = PlanBatch(SourcesNamed(sources), settings);
        QCOMPARE(ItemsOf(planned.plan), items);
        QCOMPARE(QList<EntryId>(planned.leftOut.begin(), planned.leftOut.end()), leftOut);
    }

    // convert's compact list plans as the window's does: the same items in the same order, from
    // folders listed in turn and back again, with paths spelled exactly as given.
    void aListedPlanStartsItsItemsInTheSameOrder_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("sources");
        // The list leaves lib, visits other folders and returns to it. The doubled slash in
        // lib//j.mp3 has to survive: a path tidied to lib/j.mp3 would no longer match the whole
        // plan's source.
        const QStringList mixed{"a.wav", "lib/b.mp3", "lib/x/c.flac", "d.txt", "/abs/e.WAV", "lib/f.mp3",
                                "lib/x/g.ogg", "lib/h.wav", "../up/i.opus", "lib//j.mp3"};
        for (const ConvertTo direction : {ConvertTo::Auto, ConvertTo::Mp3, ConvertTo::Wav, ConvertTo::Flac,
                                          ConvertTo::Opus, ConvertTo::Ogg})
            QTest::addRow("direction %d", int(direction)) << int(direction) << mixed;
    }
    void aListedPlanStartsItsItemsInTheSameOrder()
    {
        QFETCH(int, direction);
        QFETCH(QStringList, sources);
        BatchSettings settings;
        settings.direction = ConvertTo(direction);
        const BatchPlan whole = PlanBatch(SourcesNamed(sources), settings).plan;
        const BatchPlan listed = ListedPlan(sources, settings);
        // With items empty, what ItemsOf(listed) returns comes from plan.listed alone.
        QVERIFY(listed.items.empty());
        QVERIFY(listed.listed);
        QCOMPARE(ItemsOf(listed), ItemsOf(whole));
        // Two empty plans would compare equal above and skip the loop below, so a direction that
        // took nothing would pass without testing anything.
        QVERIFY(listed.listed->Count() > 0);
        // The item at index i has the id i + 1, and is named in messages by its path.
        for (size_t i = 0; i < listed.listed->Count(); ++i) {
            // These ids follow the starting order, not the order of the sources. With
            // ConvertTo::Auto, lib/b.mp3 starts first and has the id 1 here, but 2 in the whole
            // plan; ItemsOf leaves ids out, so the comparison above still holds.
            QCOMPARE(listed.listed->At(i).id, EntryId(i + 1));
            QCOMPARE(listed.listed->ListedAs(i), listed.listed->At(i).source);
        }
    }

    void listedItemsKeepTheirTargetsAndTracks()
    {
        auto track = std::make_shared<CueTrack>();
        track->file = QStringLiteral("/m/album.flac");
        auto items = std::make_shared<ListedItems>();
        items->Add("/m/a/one.wav", Conversion::ToMp3, "/out/a", "/out");
        items->Add("/m/b/one.wav", Conversion::ToMp3, "/out/b", "/out");
        items->Add("/m/a/two.wav", Conversion::ToMp3, "/out/a", "/out");
        items->Add("/m/album.flac", Conversion::ToMp3, "/out", "/out", track, "/m/album.cue (track 1)");
        // Added last but started first, since decoding MP3s comes before encoding: it is index 0
        // below, and the four items added before it move to 1 through 4 in their own order.
        items->Add("/m/b/three.mp3", Conversion::ToWav, {}, {});
        const BatchPlan plan = PlanListedBatch(items, {});
        const PlanItems& listed = *plan.listed;
        QCOMPARE(listed.Count(), size_t(5));
        // Indexed by starting order like sources. The null QString of an item added with {} equals
        // "" in Qt's comparison. The two one.wav items differ in folder only, so a target attached
        // to the wrong item would show.
        const QStringList folders{"", "/out/a", "/out/b", "/out/a", "/out"};
        const QStringList sources{"/m/b/three.mp3", "/m/a/one.wav", "/m/b/one.wav", "/m/a/two.wav", "/m/album.flac"};
        for (size_t i = 0; i < listed.Count(); ++i) {
            const BatchPlan::Item item = listed.At(i);
            QCOMPARE(item.source, sources[qsizetype(i)]);
            QCOMPARE(item.targetFolder, folders[qsizetype(i)]);
            QCOMPARE(item.outputFolder, i == 0 ? QString() : QStringLiteral("/out"));
            QCOMPARE(bool(item.track), i == 4);
        }
        // Compares the pointers, not the contents: the plan has to hand back the same track object
        // that was added.
        QCOMPARE(listed.At(4).track, std::shared_ptr<const CueTrack>(track));
        QCOMPARE(listed.ListedAs(4), QStringLiteral("/m/album.cue (track 1)"));
        QCOMPARE(listed.At(0).conversion, Conversion::ToWav);
    }

    // A listed plan claims the sources a target of the batch could be named as, in any case: the
    // MP3 source of a batch that also decodes, or copies, to MP3; never a WAV a batch to MP3 reads.
    void aListedPlanClaimsTheSourcesATargetCouldBe_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("claimed");
        QTest::addColumn<QStringList>("unclaimed");
        // Loud.WAV is claimed although no source here would be written as Loud.wav: it is enough
        // that this batch writes some WAV, for Song.mp3. Song.flac stays unclaimed because nothing
        // is written as FLAC.
        QTest::newRow("either way") << int(ConvertTo::Auto) << QStringList{"Song.wav", "Song.mp3", "Loud.WAV"}
                                    << QStringList{"Song.flac", "Other.wav"};
        QTest::newRow("to MP3") << int(ConvertTo::Mp3) << QStringList{} << QStringList{"Song.wav", "Song.flac", "Loud.WAV"};
        QTest::newRow("to FLAC") << int(ConvertTo::Flac) << QStringList{"Song.flac"} << QStringList{"Song.wav", "Loud.WAV"};
    }
    void aListedPlanClaimsTheSourcesATargetCouldBe()
    {
        QFETCH(int, direction);
        QFETCH(QStringList, claimed);
        QFETCH(QStringList, unclaimed);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList sources;
        // The files are not created. The folder only lends its path, so the claims are decided
        // from names and not from what is on disk.
        for (const char* name : {"Song.wav", "Song.mp3", "Song.flac", "Loud.WAV"})
            sources << folder.filePath(name);
        BatchSettings settings;
        settings.direction = ConvertTo(direction);
        const BatchPlan plan = ListedPlan(sources, settings);
        for (const QString& name : claimed)
            QVERIFY2(plan.reserved.Holds(folder.filePath(name)), qPrintable(name));
        for (const QString& name : unclaimed)
            QVERIFY2(!plan.reserved.Holds(folder.filePath(name)), qPrintable(name));
    }

    // Which targets a listed batch claims: those whose stem two sources share, in any case, the
    // free names ("x (2)") counting as their stem.
    void aListedPlanKnowsWhichNamesTwoSourcesShare_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("shared");
        QTest::newRow("two folders, one name") << "x.mp3" << true;
        QTest::newRow("its free name") << "x (2).mp3" << true;
        QTest::newRow("a name given once") << "z.mp3" << false;
        // y (2).wav counts as the stem y, but no other source has that stem, so the number alone
        // does not make the name shared.
        QTest::newRow("a source named as a free name") << "y (2).mp3" << false;
        QTest::newRow("in another case, inner dots kept") << "song.LIVE.mp3" << true;
        QTest::newRow("a stem only as a prefix") << "Song.mp3" << false;
        // Numbers are taken off sources as well as targets: w.wav and c/w (4).wav both count as w,
        // and so does w (2) (3) once both its numbers are gone.
        QTest::newRow("numbered twice") << "w (2) (3).mp3" << true;
    }
    void aListedPlanKnowsWhichNamesTwoSourcesShare()
    {
        QFETCH(QString, target);
        QFETCH(bool, shared);
        auto items = std::make_shared<ListedItems>();
        for (const char* path : {"a/x.wav", "b/x.flac", "y (2).wav", "z.wav", "Song.live.wav", "b/SONG.live.flac",
                                 "w.wav", "c/w (4).wav"})
            items->Add(path, Conversion::ToMp3, {}, {});
        const BatchPlan plan = PlanListedBatch(items, {});
        QCOMPARE(plan.listed->NameShared(target), shared);
    }

    void itemsKeepTheirIdsTargetsAndTracks()
    {
        auto track = std::make_shared<const CueTrack>();
        // The ids 7 and 9 match no position, so an id made up from the index would be caught. The
        // first source gives no track and has to come out with a null one.
        std::vector<PlanSource> sources{{7, "x.mp3", "/out/a", "/out"}, {9, "album.flac", {}, {}, track}};
        const PlannedBatch planned = PlanBatch(sources, {});
        QCOMPARE(planned.plan.items.size(), size_t(2));
        const BatchPlan::Item& decoded = planned.plan.items[0];
        QCOMPARE(decoded.id, EntryId(7));
        QCOMPARE(decoded.targetFolder, QStringLiteral("/out/a"));
        QCOMPARE(decoded.outputFolder, QStringLiteral("/out"));
        QVERIFY(!decoded.track);
        QCOMPARE(planned.plan.items[1].id, EntryId(9));
        QCOMPARE(planned.plan.items[1].track, track);
    }

    void theSettingsReachThePlan()
    {
        BatchSettings settings;
        // The direction has to be one that takes a.wav, the same source that playerFile names
        // below.
        settings.direction = ConvertTo::Mp3;
        settings.options.SetOutputPath(QStringLiteral("/music/out"));
        settings.encoder.bitRate = 192;
        settings.workers = 3;
        settings.playerFile = QStringLiteral("a.wav");
        const BatchPlan plan = PlanBatch(SourcesNamed({"a.wav"}), settings).plan;
        QCOMPARE(plan.options.OutputPath(), QStringLiteral("/music/out"));
        QCOMPARE(plan.encoder.bitRate, 192u);
        QCOMPARE(plan.workers, 3);
        QCOMPARE(plan.playerFile, QStringLiteral("a.wav"));
    }

    void everyPlannedSourceIsClaimed()
    {
        // Song.mp3 becomes Song.wav beside the Song.wav that becomes Song.mp3: neither target
        // may replace the other's source.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString wav = folder.filePath("Song.wav");
        const QString mp3 = folder.filePath("Song.mp3");
        const QString other = folder.filePath("Other.wav");
        BatchSettings settings;
        const BatchPlan plan = PlanBatch(SourcesNamed({wav, mp3}), settings).plan;
        QVERIFY(plan.reserved.Holds(wav));
        QVERIFY(plan.reserved.Holds(mp3));
        // A path in the same folder that was not given to the plan is not held, so the two checks
        // above cannot pass merely because Holds accepts whatever it is asked.
        QVERIFY(!plan.reserved.Holds(other));
        // What the direction leaves out is no source of the batch.
        settings.direction = ConvertTo::Mp3;
        QVERIFY(!PlanBatch(SourcesNamed({wav, mp3}), settings).plan.reserved.Holds(mp3));
    }
};

// A Q_OBJECT class defined in a .cpp needs its generated .moc included after the class, as below;
// without it the meta-object QTest finds the slots through would be undefined.
WENDRAKE_TEST(BatchPlanningTest)
#include "batch_planning_test.moc"
