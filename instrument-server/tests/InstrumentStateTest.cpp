/*
 * Tests for the simulated instrument's state. The first test builds every table for instruments 1
 * and 2, checks their grid sizes and help texts, and round-trips each one through Table::toText
 * and Table::fromText. The second drives one InstrumentState through action codes, alarm resets,
 * replaced tables and view switches. The third advances a running sequence over simulated time,
 * sample by sample, and checks the alarm an abort raises.
 */
#include "sim/InstrumentState.h"

#include "core/CommaText.h"

#include <gtest/gtest.h>

using namespace sim;

TEST(InstrumentTables, GridSizesAndHelpTexts)
{
    // Pairs each table with its expected column count and its row ceiling; maxRows is also the
    // limit handed to Table::fromText when the text is read back.
    struct Case {
        Table table;
        int columns;
        int maxRows;
    };
    // Both instrument numbers must give tables of the same shape.
    for (int instrument : {1, 2}) {
        const Case cases[] = {{sequenceTable(instrument), 16, 130}, {currentAlarmsTable(instrument), 11, 49},
            {alarmSetupTable(instrument), 10, 49}, {instrumentTestTable(instrument), 11, 19},
            {scheduledCalTable(instrument), 6, 19}, {scheduledMaintTable(instrument), 7, 19}};
        for (const Case& c : cases) {
            EXPECT_EQ(c.table.header.size(), c.columns);
            EXPECT_FALSE(c.table.rows.isEmpty());
            // A table may have fewer rows than the ceiling but never more.
            EXPECT_LE(c.table.rows.size(), c.maxRows);
            for (const QStringList& row : c.table.rows)
                EXPECT_EQ(row.size(), c.columns) << row.join(',').toStdString();
            // What goes on the wire reads back as it was.
            const Table back = Table::fromText(c.table.toText(), c.maxRows);
            // The round trip is judged on the exact header and on the row count only, not on the
            // cell contents.
            EXPECT_EQ(back.header, c.table.header);
            EXPECT_EQ(back.rows.size(), c.table.rows.size());
        }
    }
    // Column 9 of every alarm setup row must hold a '^'.
    for (const QStringList& row : alarmSetupTable(1).rows)
        EXPECT_TRUE(row.at(9).contains('^'));
    // Column 2 of each sequence row must be one of the values runChoices() offers.
    for (const QStringList& row : sequenceTable(1).rows)
        EXPECT_TRUE(runChoices().contains(row.at(2)));
}

TEST(InstrumentState, ActionsAlarmsAndTablesSentBack)
{
    // One type per instrument; instrumentTypeText joins them in order with '>'.
    InstrumentState state({"itVantor", "itOrvex"});
    EXPECT_EQ(state.instrumentTypeText(), QStringLiteral("itVantor>itOrvex"));
    const QDateTime now(QDate(2024, 3, 10), QTime(8, 0));
    // No method time is reported before any action has started a sequence.
    EXPECT_EQ(state.methodTimeText(now), QString());
    ASSERT_TRUE(state.applyAction("1", now));
    EXPECT_EQ(state.viewed().status, QStringLiteral("Sequence Running"));
    // Expected values: 100 s after the start the text shows 20 s left, and 5000 s after it shows
    // 0, so the remaining time stops at zero instead of going negative.
    EXPECT_EQ(state.methodTimeText(now.addSecs(100)), QStringLiteral("20>Method A"));
    EXPECT_EQ(state.methodTimeText(now.addSecs(5000)), QStringLiteral("0>Method A"));
    // Action "2" pauses the sequence, and a paused sequence reports no method time at all.
    ASSERT_TRUE(state.applyAction("2", now));
    EXPECT_EQ(state.viewed().status, QStringLiteral("Sequence Paused"));
    EXPECT_TRUE(state.methodTimeText(now).isEmpty());
    EXPECT_TRUE(state.applyAction("5", now));
    EXPECT_TRUE(state.methodTimeText(now).endsWith(">Calibration"));
    // "9" is not an accepted action code, so applyAction returns false.
    EXPECT_FALSE(state.applyAction("9", now));

    // Reads "1" while alarms are listed and "0" once they have all been reset.
    EXPECT_EQ(state.globalAlarmText(), QStringLiteral("1"));
    // Keeps column 2 of the second alarm so the test can check that resetting alarm "1" removes
    // the first row and moves this one up.
    const QString second = state.viewed().alarms.rows.at(1).at(2);
    EXPECT_TRUE(state.resetAlarm("1"));
    EXPECT_EQ(state.viewed().alarms.rows.first().at(2), second);
    // An index past the alarm list and a non-number are both refused.
    EXPECT_FALSE(state.resetAlarm("40"));
    EXPECT_FALSE(state.resetAlarm("x"));
    EXPECT_TRUE(state.resetAlarm("All"));
    EXPECT_EQ(state.globalAlarmText(), QStringLiteral("0"));

    // The replacement is comma text with CRLF line ends: a header line and one row whose last two
    // fields are empty.
    state.replaceScheduledCal("Calibration,Interval,\"Next Due\",Enabled,\"Last Run\",Result\r\n"
                              "\"Daily check\",\"24 h\",\"2024-03-11 06:00\",No,,\r\n");
    ASSERT_EQ(state.viewed().scheduledCal.rows.size(), 1);
    EXPECT_EQ(state.viewed().scheduledCal.rows.first().at(3), QStringLiteral("No"));
    // Each CRLF-separated line sets column 2 of the next sequence row, starting at row 0.
    state.applySequenceColumn("Yes\r\nOnce\r\n");
    EXPECT_EQ(state.viewed().sequence.rows.at(0).at(2), QStringLiteral("Yes"));
    EXPECT_EQ(state.viewed().sequence.rows.at(1).at(2), QStringLiteral("Once"));

    // Instrument 2 is still stopped, because the earlier actions reached only the viewed
    // instrument 1.
    EXPECT_TRUE(state.view(2));
    EXPECT_EQ(state.viewed().type, QStringLiteral("itOrvex"));
    EXPECT_EQ(state.viewed().status, QStringLiteral("Sequence Stopped"));
    // An out-of-range view is refused and the viewed instrument stays 2.
    EXPECT_FALSE(state.view(3));
    EXPECT_EQ(state.viewedInstrument(), 2);
    // A state built with one type has no instrument 2.
    EXPECT_FALSE(InstrumentState({"itLumet"}).view(2));
}

TEST(InstrumentState, TheSequenceAdvancesSampleBySampleAndAnAbortRaisesAnAlarm)
{
    InstrumentState state({"itVantor"});
    // Column 9 of a sequence row holds that sample's status, read from the viewed instrument.
    auto status = [&](int row) { return state.viewed().sequence.rows.at(row).at(9); };
    const QDateTime start(QDate(2024, 3, 10), QTime(8, 0));
    // Advancing a sequence that has not started changes nothing and returns false.
    EXPECT_FALSE(state.advance(start));
    ASSERT_TRUE(state.applyAction("1", start));
    EXPECT_EQ(status(6), QStringLiteral("Running")) << "the first waiting sample";
    // One minute into the first method, advance still reports no change.
    EXPECT_FALSE(state.advance(start.addSecs(60)));

    // Two methods later the first two samples are done and the third runs.
    ASSERT_TRUE(state.advance(start.addSecs(2 * InstrumentState::kMethodSeconds + 5)));
    EXPECT_EQ(status(6), QStringLiteral("Done"));
    EXPECT_EQ(status(7), QStringLiteral("Done"));
    EXPECT_EQ(status(8), QStringLiteral("Running"));
    // Column 14 of a finished sample holds its result.
    EXPECT_FALSE(state.viewed().sequence.rows.at(7).at(14).isEmpty()) << "a result";
    // Worked value: the third sample started at 2k seconds, so at 2k + 5 it has run 5 s and k − 5
    // s remain.
    EXPECT_EQ(state.methodTimeText(start.addSecs(2 * InstrumentState::kMethodSeconds + 5)),
        QStringLiteral("%1>Method A").arg(InstrumentState::kMethodSeconds - 5));

    // Alarm count before the abort, so the test can check that exactly one alarm is added.
    const qsizetype alarms = state.viewed().alarms.rows.size();
    // Action "3" aborts: the running sample becomes "Aborted" and one alarm with code E500 in
    // column 2 is appended.
    ASSERT_TRUE(state.applyAction("3", start.addSecs(300)));
    EXPECT_EQ(status(8), QStringLiteral("Aborted"));
    ASSERT_EQ(state.viewed().alarms.rows.size(), alarms + 1);
    EXPECT_EQ(state.viewed().alarms.rows.last().at(2), QStringLiteral("E500"));
    // After an abort, time passing moves nothing.
    EXPECT_FALSE(state.advance(start.addSecs(3000)));

    // Stopping puts the running sample back; the sequence ends after the last.
    ASSERT_TRUE(state.applyAction("1", start.addSecs(3000)));
    // Stopping right after the restart puts row 9, which had just started running, back to
    // "Waiting".
    ASSERT_TRUE(state.applyAction("0", start.addSecs(3001)));
    EXPECT_EQ(status(9), QStringLiteral("Waiting"));
    ASSERT_TRUE(state.applyAction("1", start.addSecs(3002)));
    // Far past the last method, the sequence ends, the status returns to stopped and no method
    // time is reported.
    ASSERT_TRUE(state.advance(start.addSecs(100000)));
    EXPECT_EQ(state.viewed().status, QStringLiteral("Sequence Stopped"));
    EXPECT_TRUE(state.methodTimeText(start.addSecs(100000)).isEmpty());
}
