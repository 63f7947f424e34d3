/*
 * Runs the day-structure rules on small hand-made inputs and compares the results in full, with no
 * server involved. Several tests are tables whose rows name an input and its expected outcome,
 * with a loop below that feeds each row to the rule. The dismissal and slot-time tests pass the
 * current time in as a fixed value, so their results do not depend on the clock. State carries
 * over between calls in the dismissal test, through a defaults file in a sandbox, and in the add
 * sheet's test, where the model's name and type are set step by step.
 */
#include "day/AddToMyDayModel.h"
#include "day/DayScreenWorld.h"
#include "day/DayStructureProposal.h"
#include "day/DayStructureSetupDismissals.h"
#include "day/FirstRunStarterModel.h"
#include "day/ListMove.h"
#include "day/MyDayEditorModel.h"
#include "day/SlotRowModel.h"
#include "day/SlotTimeText.h"
#include "day/WeekdayStrip.h"
#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"
#include "support/QtPrinters.h"

#include <QCborArray>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

// The day structure's pure rules: the default proposal, the hidden-card days,
// slot times, list moves, weekday overrides and the add sheet's names.

namespace {

// Builds the day as JSON and decodes it, so the rules receive what the decoder makes of it. Each
// meal type gives one entry, with ids e0, e1 and so on in list order; nullopt gives an entry
// without a meal type.
DayState dayWith(const QList<std::optional<QString>>& mealTypes, bool checkupFields,
                 std::optional<QString> suggestion) {
    QJsonArray entries;
    int n = 0;
    for (const auto& mealType : mealTypes)
        entries.append(DayJson::entry(QStringLiteral("e%1").arg(n++), mealType, 100, false,
                                      QStringLiteral("Oats"), 380));
    QJsonObject json = DayJson::day(QStringLiteral("2026-12-17"), {}, entries);
    // An empty list still has to give a day with a plan, only one without entries, so the plan is
    // written out here.
    if (mealTypes.isEmpty())
        json.insert("plan", QJsonObject{{"entries", QJsonArray{}},
                                        {"mealBreakdown", QJsonArray{}},
                                        {"totals", QJsonObject{}}});
    if (checkupFields)
        json.insert("checkupFieldDefs",
                    QJsonObject{{"source", "sheet"},
                                {"fields",
                                 QJsonArray{QJsonObject{{"key", "weight"}, {"label", "Weight"}}}}});
    if (suggestion)
        json.insert(
            "trainingSuggestion",
            QJsonObject{{"type", *suggestion}, {"typeId", "t"}, {"score", 1}, {"reason", ""}});
    const DayState day = DayJson::decode(json);
    // Guards the helper itself. If a key were no longer decoded, a row could pass merely because
    // its day lacks the field. These are EXPECT checks because ASSERT works only in functions that
    // return void.
    EXPECT_TRUE(day.plan.has_value());
    EXPECT_EQ(day.checkupFieldDefs.has_value(), checkupFields);
    EXPECT_EQ(day.trainingSuggestion.has_value(), suggestion.has_value());
    return day;
}

// An element that is not a string comes out as an empty string, so it shows up in a comparison
// instead of vanishing.
QStringList strings(const QCborArray& array) {
    QStringList out;
    for (const QCborValue& value : array)
        out.append(value.toString());
    return out;
}

// Turns each slot into type, name and time, with a dash for no time. The local id is left out
// because it differs from one proposal to the next.
QStringList described(const QList<ProposedSlot>& items) {
    QStringList out;
    for (const ProposedSlot& slot : items)
        out.append(slot.slotType + QLatin1Char(' ') + slot.name + QLatin1Char(' ') +
                   slot.usualTime.value_or(QStringLiteral("-")));
    return out;
}

} // namespace

TEST(DayStructureRulesTest, TheProposalOrdersCheckupsThenTimesThenTheRest) {
    struct Case {
        const char* what;
        DayState day;
        std::optional<QList<TrainingTypeItem>> types;
        QStringList expected;
    };
    // Without a suggestion, a type that has been logged still brings a training slot, but under
    // the general name Training and not its own name Run.
    TrainingTypeItem logged;
    logged.id = QStringLiteral("t1");
    logged.name = QStringLiteral("Run");
    logged.lastLoggedAt = QStringLiteral("2026-12-01T07:00:00Z");
    // In the first row breakfast at 08:00, Yoga at 18:00 and dinner at 19:30 are sorted by time,
    // the checkup leads, and Pre-workout has no default time and goes last. Meal types are matched
    // after trimming and without regard to case, so three spellings of lunch give one slot. Blank
    // types add no meal but leave the checkup and training slots in place, while a plan with no
    // entries proposes nothing, whatever else the day offers.
    const QList<Case> cases{
        {"dinner, pre-workout, breakfast with checkup fields and Yoga",
         dayWith({"dinner", "Pre-workout", "breakfast"}, true, QStringLiteral("Yoga")),
         std::nullopt,
         {"checkup Morning checkup 07:00", "meal Breakfast 08:00", "training Yoga 18:00",
          "meal Dinner 19:30", "meal Pre-workout -"}},
        {"one lunch in three spellings",
         dayWith({"Lunch", "  lunch \n", "LUNCH"}, false, {}),
         std::nullopt,
         {"meal Lunch 13:00"}},
        {"other meal types keep their first spelling and order",
         dayWith({"Second breakfast", "brunch", "snack"}, false, {}),
         std::nullopt,
         {"meal Snack 16:00", "meal Second breakfast -", "meal Brunch -"}},
        {"blank meal types with a suggestion",
         dayWith({std::nullopt, "  "}, true, QStringLiteral("Swim")),
         std::nullopt,
         {"checkup Morning checkup 07:00", "training Swim 18:00"}},
        {"no suggestion, a logged type",
         dayWith({"lunch"}, false, {}),
         QList{logged},
         {"meal Lunch 13:00", "training Training 18:00"}},
        {"no suggestion, no list",
         dayWith({"lunch"}, false, {}),
         std::nullopt,
         {"meal Lunch 13:00"}},
        {"no entries at all", dayWith({}, true, QStringLiteral("Yoga")), std::nullopt, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(described(DayStructureProposal::propose(c.day, c.types)), c.expected) << c.what;

    const DayState day = dayWith({"lunch"}, false, {});
    // The same day gives unequal lists because each proposal has fresh local ids; this is why the
    // table compares described text.
    EXPECT_NE(DayStructureProposal::propose(day), DayStructureProposal::propose(day));
}

TEST(DayStructureRulesTest, DismissedDaysOlderThanThirtyDaysAreDroppedOnRead) {
    AppDataSandbox sandbox;
    UserDefaults defaults(sandbox.path(QStringLiteral("defaults.cbor")));
    // Thirty days before 17 December is 17 November, so of the stored days 2026-11-17 is the
    // oldest that stays and 2026-11-16 is dropped.
    const QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
    const QString key = QString::fromLatin1(DayStructureSetupDismissals::key);
    // 30 days back is the cutoff and stays; 31 days back goes, and the
    // shortened list is written back during the read.
    defaults.setArray(
        key, QCborArray::fromStringList({"2026-11-16", "2026-11-17", "2026-12-17", "not a day"}));
    const QSet<QString> days = DayStructureSetupDismissals::load(defaults, now);
    // Text that is not a date has no age to compare with the cutoff, and it is kept.
    EXPECT_EQ(days, (QSet<QString>{"2026-11-17", "2026-12-17", "not a day"}));
    // Reads the stored array again, since the returned set alone would not show that the shortened
    // list was written back.
    EXPECT_EQ(strings(*defaults.arrayValue(key)),
              (QStringList{"2026-11-17", "2026-12-17", "not a day"}));

    // A list with a non-string reads as empty; the next mark replaces it.
    QCborArray mixed = QCborArray::fromStringList({"2026-12-16"});
    // One number spoils the whole list: even the valid day beside it is no longer read.
    mixed.append(7);
    defaults.setArray(key, mixed);
    EXPECT_TRUE(DayStructureSetupDismissals::load(defaults, now).isEmpty());
    DayStructureSetupDismissals::mark(defaults, QStringLiteral("2026-12-10"), now);
    DayStructureSetupDismissals::mark(defaults, QStringLiteral("2026-12-10"), now);
    // Marking the same day twice leaves one entry, and 2026-12-16 from the unreadable list does
    // not come back.
    EXPECT_EQ(strings(*defaults.arrayValue(key)), QStringList{"2026-12-10"});
}

TEST(DayStructureRulesTest, SlotTimesReadLenientlyAndWriteAsHourAndMinute) {
    // The 30 seconds show that a fallback returns the given time unchanged and not cut to the
    // minute.
    const QTime now(9, 41, 30);
    struct Case {
        // The two pickers part ways only when there is no text: the draft starts at the current
        // time and the slot at 08:00. Text that cannot be read sends both to the current time.
        std::optional<QString> text;
        QTime draft; // the set-up sheet's picker
        QTime slot;  // the editor's picker
    };
    // The rows fit a reading in which pieces between colons that are not whole numbers are skipped
    // and exactly two must remain. So x:07:30 leaves 7 and 30 and is read, 07:30:00 leaves three
    // and is not, and ab:30 leaves one. The oversized number is no usable piece either, and 25:00
    // has two pieces but names no hour of the day.
    const QList<Case> cases{
        {std::nullopt, now, QTime(8, 0)},
        {QStringLiteral("7:5"), QTime(7, 5), QTime(7, 5)},
        {QStringLiteral("x:07:30"), QTime(7, 30), QTime(7, 30)},
        {QStringLiteral("+7:-0"), QTime(7, 0), QTime(7, 0)},
        {QStringLiteral("07:30:00"), now, now},
        {QStringLiteral("0730"), now, now},
        {QStringLiteral("07"), now, now},
        {QStringLiteral("ab:30"), now, now},
        {QString(), now, now},
        {QStringLiteral("25:00"), now, now},
        {QStringLiteral("99999999999999999999:10"), now, now},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlotTimeText::draftPickerStart(c.text, now), c.draft)
            << c.text.value_or("none").toStdString();
        EXPECT_EQ(SlotTimeText::slotPickerStart(c.text, now), c.slot)
            << c.text.value_or("none").toStdString();
    }
    // Seconds are cut off and not rounded, so 06:05:59 stays at 06:05.
    EXPECT_EQ(SlotTimeText::hourMinuteString(QTime(6, 5, 59)), QStringLiteral("06:05"));
    EXPECT_EQ(SlotTimeText::hourMinuteString(QTime(23, 59)), QStringLiteral("23:59"));
    EXPECT_EQ(SlotTimeText::hourMinuteString(QTime(0, 0)), QStringLiteral("00:00"));
}

TEST(DayStructureRulesTest, ListMovesAndShownMovesOntoTheFullList) {
    const QList<QString> list{"a", "b", "c", "d"};
    struct Case {
        QList<int> offsets;
        int destination;
        QList<QString> expected;
    };
    // The destination is a gap in the list as it was before the move, so moving b from 1 to gap 1
    // or gap 2 changes nothing. Moved items keep their list order whatever the order of the
    // offsets: {2, 0} to gap 1 takes out a and c and puts them before b, giving a, c, b, d. An
    // offset outside the list, such as 9, is ignored.
    const QList<Case> cases{
        {{0}, 4, {"b", "c", "d", "a"}},    {{3}, 0, {"d", "a", "b", "c"}},
        {{1}, 1, {"a", "b", "c", "d"}},    {{1}, 2, {"a", "b", "c", "d"}},
        {{0, 2}, 4, {"b", "d", "a", "c"}}, {{2, 0}, 1, {"a", "c", "b", "d"}},
        {{9}, 0, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListMove::moved(list, c.offsets, c.destination), c.expected)
            << c.offsets.size() << " to " << c.destination;

    // Rows 1 and 3 of a, b, c, d, e are hidden (pending removal): the shown
    // list is a, c, e at full positions 0, 2, 4.
    const QList<int> shown{0, 2, 4};
    ListMove::FullMove move = ListMove::mapShownMove(shown, {2}, 0); // e to the top
    // Offsets go through the shown positions: row 2 of the shown list is e, at full position 4.
    EXPECT_EQ(move.offsets, QList<int>{4});
    EXPECT_EQ(move.destination, 0);
    // Shown gap 3 lies behind the last shown row. That row is at full position 4, so the full gap
    // is 5.
    move = ListMove::mapShownMove(shown, {0}, 3); // a to the end: after e
    EXPECT_EQ(move.offsets, QList<int>{0});
    EXPECT_EQ(move.destination, 5);
    // Shown gap 2 is the one before e, whose full position is 4. Moving a there leaves the hidden
    // b, c and d order untouched ahead of it.
    move = ListMove::mapShownMove(shown, {0}, 2); // a before e: after the hidden d
    EXPECT_EQ(
        ListMove::moved(QList<QString>{"a", "b", "c", "d", "e"}, move.offsets, move.destination),
        (QList<QString>{"b", "c", "d", "a", "e"}));
}

TEST(DayStructureRulesTest, WeekdayOverridesDecideTimesAndDots) {
    DayStructureSlot slot;
    slot.id = QStringLiteral("s");
    slot.usualTime = QStringLiteral("08:00");
    // The list covers an override without a time, a weekday given twice, and one that differs from
    // the rest in its last field.
    slot.weekdayOverrides = {{QStringLiteral("WED"), std::nullopt, false},
                             {QStringLiteral("SAT"), QStringLiteral("09:30"), false},
                             {QStringLiteral("SAT"), QStringLiteral("10:00"), false},
                             {QStringLiteral("SUN"), std::nullopt, true}};
    EXPECT_EQ(MyDayEditorModel::effectiveTime(slot, std::nullopt), QStringLiteral("08:00"));
    // An override decides even when it has no time: Wednesday gets none and does not fall back to
    // the usual 08:00.
    EXPECT_EQ(MyDayEditorModel::effectiveTime(slot, QStringLiteral("WED")), std::nullopt);
    // With two overrides for one weekday the first in the list wins, 09:30 over 10:00.
    EXPECT_EQ(MyDayEditorModel::effectiveTime(slot, QStringLiteral("SAT")),
              QStringLiteral("09:30"));
    EXPECT_EQ(MyDayEditorModel::effectiveTime(slot, QStringLiteral("MON")),
              QStringLiteral("08:00"));
    // A day gets its dot from having an override of whatever kind, and Saturday's two count once.
    EXPECT_EQ(WeekdayStrip::overriddenDays({slot}), (QSet<QString>{"WED", "SAT", "SUN"}));
    EXPECT_TRUE(WeekdayStrip::overriddenDays({}).isEmpty());
    // Tapping the selected day clears the selection, which returns to every day.
    EXPECT_EQ(WeekdayStrip::tapped(QStringLiteral("WED"), QStringLiteral("WED")), std::nullopt);
    EXPECT_EQ(WeekdayStrip::tapped(QStringLiteral("WED"), QStringLiteral("FRI")),
              QStringLiteral("FRI"));
    // A selection that is no weekday does not get in the way; the tapped day simply replaces it.
    EXPECT_EQ(WeekdayStrip::tapped(QStringLiteral("xyz"), QStringLiteral("MON")),
              QStringLiteral("MON"));
    EXPECT_EQ(SlotRowModel::appliesText(std::nullopt), QStringLiteral("Applies to every day"));
    EXPECT_EQ(SlotRowModel::appliesText(QStringLiteral("WED")),
              QStringLiteral("Applies to Wednesday only"));
    // Weekday codes are matched with their case, so wed is not recognised and appears in the text
    // as it stands.
    EXPECT_EQ(SlotRowModel::appliesText(QStringLiteral("wed")),
              QStringLiteral("Applies to wed only"));
}

TEST(DayStructureRulesTest, TheAddSheetSuggestsNamesAndNeedsANonBlankName) {
    // The null pointers will do because this sheet is only edited and add() is not called on it.
    AddToMyDayModel sheet(nullptr, {}, {}, nullptr);
    EXPECT_EQ(sheet.type(), QStringLiteral("meal"));
    EXPECT_EQ(sheet.nameSuggestions(), (QStringList{"Breakfast", "Lunch", "Dinner", "Snack"}));
    EXPECT_FALSE(sheet.canAdd());
    for (const QString& blank : {QStringLiteral("   "), QStringLiteral("\t"), QStringLiteral("\n"),
                                 QStringLiteral(" \r\n ")}) {
        sheet.setName(blank);
        EXPECT_FALSE(sheet.canAdd()) << blank.toStdString();
    }
    sheet.setName(QStringLiteral("Din"));
    sheet.setType(QStringLiteral("checkup"));
    // Changing the type exchanges the suggestions but keeps what the user has typed so far.
    EXPECT_EQ(sheet.name(), QStringLiteral("Din"));
    EXPECT_EQ(sheet.nameSuggestions(), (QStringList{"Morning checkup", "Evening checkup"}));
    // Names are compared trimmed and without case, and the first spelling stays: Run falls to run,
    // and the padded yoga to Yoga. The blank entry is dropped.
    EXPECT_EQ(AddToMyDayModel::dedupedSuggestions(
                  {"run", "Yoga", "   ", "Run", "Strength", " yoga ", "Cardio"}),
              (QStringList{"run", "Yoga", "Strength", "Cardio"}));

    // Draft mode hands over a new draft each time and sends nothing.
    QList<ProposedSlot> drafts;
    // Passing the callback is what puts the sheet in draft mode, so add() can work here without a
    // client.
    AddToMyDayModel draft(
        nullptr, {}, [&drafts](const ProposedSlot& slot) { drafts.append(slot); }, nullptr);
    draft.setName(QStringLiteral("  Snack "));
    draft.add();
    // Switching the time on without choosing one gives the second draft 08:00, whereas the first
    // has no time at all.
    draft.setSetTime(true);
    draft.add();
    // An ASSERT, because the lines below index into the list and must not run when a draft is
    // missing.
    ASSERT_EQ(drafts.size(), 2);
    EXPECT_EQ(drafts[0].name, QStringLiteral("Snack"));
    EXPECT_EQ(drafts[0].usualTime, std::nullopt);
    EXPECT_EQ(drafts[1].usualTime, QStringLiteral("08:00"));
    EXPECT_NE(drafts[0].localId, drafts[1].localId);
}

TEST(DayStructureRulesTest, TheFirstRunPanelOffersThePlanOnlyWithPlanAndCallback) {
    EXPECT_TRUE(FirstRunStarterModel::form(true, true).planForm);
    EXPECT_EQ(FirstRunStarterModel::form(true, true).primary,
              QStringLiteral("Set up from my plan"));
    // Having only the plan or only the callback leads to the same general form, so the panel does
    // not offer a set-up that lacks one of its two halves.
    for (const auto& [hasPlan, hasCallback] : {std::pair{true, false}, std::pair{false, true}}) {
        const FirstRunStarterModel::Form form = FirstRunStarterModel::form(hasPlan, hasCallback);
        EXPECT_FALSE(form.planForm);
        EXPECT_EQ(form.title, QStringLiteral("Shape your day"));
        EXPECT_EQ(form.primary, QStringLiteral("Start with a typical day"));
        EXPECT_EQ(form.secondary, QStringLiteral("Build manually"));
    }
}
