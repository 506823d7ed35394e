// What a screen reader is told of the gauge's and the position bar's values: only a change, and
// at most one a quarter of a second, the last change of a burst told when its quarter ends.
#include "ui/skin/meter.h"
#include "ui/skin/status_line.h"
#include "ui/skin/skin_progress_bar.h"
#include "support/accessible_events.h"
#include "support/test_main.h"

#include <QTest>

using namespace test;

namespace {

// A list of "value@ms" steps: each sets the value at that time on the test's clock.
struct Step {
    int value;
    int64_t at;
};

QList<Step> Steps(const QString& text)
{
    QList<Step> steps;
    for (const QString& step : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = step.split(QLatin1Char('@'));
        steps.push_back({parts[0].toInt(), parts[1].toLongLong()});
    }
    return steps;
}

QList<int> Told(const AccessibleEventRecorder& recorder, const QObject* control)
{
    QList<int> values;
    for (const ToldEvent& event : recorder.Of(QAccessible::ValueChanged, control))
        values.push_back(event.value.toInt());
    return values;
}

}  // namespace

class ValueEventsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theGaugeTellsChangesAtMostFourTimesASecond_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("told");
        QTest::addColumn<int>("heldBack");  // the value told when the last quarter ends, or -1
        QTest::newRow("the same value again and again is told once")
            << "10@0 10@300 10@600 10@900" << QList<int>{10} << -1;
        QTest::newRow("a burst within a quarter tells its first, then its last")
            << "2@0 4@20 6@40 8@60" << QList<int>{2} << 8;
        QTest::newRow("changes a quarter apart are each told")
            << "2@0 4@250 6@500" << QList<int>{2, 4, 6} << -1;
        QTest::newRow("twenty-five changes in a second make four events")
            << "2@0 4@40 6@80 8@120 10@160 12@200 14@240 16@280 18@320 20@360 22@400 24@440 26@480 28@520 "
               "30@560 32@600 34@640 36@680 38@720 40@760 42@800 44@840 46@880 48@920 50@960"
            << QList<int>{2, 16, 30, 44} << 50;
        QTest::newRow("a change undone before its quarter ends tells nothing")
            << "2@0 4@100 2@200" << QList<int>{2} << -1;
    }
    void theGaugeTellsChangesAtMostFourTimesASecond()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, told);
        QFETCH(int, heldBack);
        for (const bool gauge : {true, false}) {
            std::unique_ptr<QWidget> control;
            std::function<void(int)> set;
            if (gauge) {
                auto* meter = new NeedleGauge;
                control.reset(meter);
                set = [meter](int value) { meter->SetValue(value); };
            } else {
                auto* bar = new SkinProgressBar;
                control.reset(bar);
                set = [bar](int value) { bar->SetPos(value); };
            }
            ValueEventThrottle& events = gauge ? static_cast<NeedleGauge*>(control.get())->ValueEvents()
                                               : static_cast<SkinProgressBar*>(control.get())->ValueEvents();
            int64_t now = 0;
            events.SetClock([&now] { return now; });
            AccessibleEventRecorder recorder;
            for (const Step& step : Steps(steps)) {
                now = step.at;
                set(step.value);
            }
            QCOMPARE(Told(recorder, control.get()), told);
            QCOMPARE(events.Pending(), heldBack >= 0);
            now += ValueEventThrottle::kMinimumGapMs;
            events.Flush();  // as its timer does at the quarter's end
            QList<int> all = told;
            if (heldBack >= 0)
                all.push_back(heldBack);
            QCOMPARE(Told(recorder, control.get()), all);
            QVERIFY(!events.Pending());
        }
    }

    // The status line's text follows a batch's progress; a reader is told it as the gauge is,
    // and the batch's result at once. Its action's unchanged texts tell nothing.
    void theStatusLineTellsProgressAtMostFourTimesASecond()
    {
        SkinStatusLine line;
        int64_t now = 0;
        line.NameEvents().SetClock([&now] { return now; });
        AccessibleEventRecorder recorder;
        for (int percent = 0; percent < 40; ++percent) {
            now = percent * 20;  // 50 progress steps a second
            line.SetProgress(QStringLiteral("1 of 2 files done \u2013 %1%").arg(percent), percent);
        }
        QStringList names;
        for (const ToldEvent& event : recorder.Of(QAccessible::NameChanged, &line))
            names << event.name;
        // 0.78 s of progress: at 0, 260, 520 and 780 ms.
        QCOMPARE(names.size(), 4);
        QCOMPARE(names.first(), QStringLiteral("1 of 2 files done \u2013 0%"));
        QVERIFY(recorder.Of(QAccessible::NameChanged, line.Action()).isEmpty());
        QVERIFY(recorder.Of(QAccessible::DescriptionChanged, line.Action()).isEmpty());
        line.SetResult(QStringLiteral("2 converted"), QStringLiteral("Show"));
        QCOMPARE(line.accessibleName(), QStringLiteral("2 converted"));  // at once, though within a quarter
        const qsizetype actionEvents = recorder.Of(QAccessible::NameChanged, line.Action()).size();
        QVERIFY(actionEvents > 0);
        line.SetResult(QStringLiteral("2 converted"), QStringLiteral("Show"));
        QCOMPARE(recorder.Of(QAccessible::NameChanged, &line).size(), 5);
        QCOMPARE(recorder.Of(QAccessible::NameChanged, line.Action()).size(), actionEvents);
        QCOMPARE(recorder.Of(QAccessible::DescriptionChanged, line.Action()).size(), 1);
    }

    // A held-back change is not lost when nothing follows it: the throttle's own timer tells it.
    void aHeldBackChangeIsToldWithoutAnotherChange()
    {
        NeedleGauge meter;
        int64_t now = 0;
        meter.ValueEvents().SetClock([&now] { return now; });
        AccessibleEventRecorder recorder;
        meter.SetValue(10);
        meter.SetValue(20);
        QCOMPARE(Told(recorder, &meter), QList<int>{10});
        QTRY_COMPARE(Told(recorder, &meter), (QList<int>{10, 20}));
    }
};

WENDRAKE_TEST(ValueEventsTest)
#include "value_events_test.moc"
