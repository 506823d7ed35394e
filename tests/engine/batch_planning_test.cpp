#include "core/batch/batch_planning.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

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
    return items;
}

}  // namespace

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

    void itemsKeepTheirIdsTargetsAndTracks()
    {
        auto track = std::make_shared<const CueTrack>();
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
        QVERIFY(!plan.reserved.Holds(other));
        // What the direction leaves out is no source of the batch.
        settings.direction = ConvertTo::Mp3;
        QVERIFY(!PlanBatch(SourcesNamed({wav, mp3}), settings).plan.reserved.Holds(mp3));
    }
};

WENDRAKE_TEST(BatchPlanningTest)
#include "batch_planning_test.moc"
