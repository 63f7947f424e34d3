#include "BackendCallsTest.h"

#include <QJsonArray>

#include <gtest/gtest.h>

// The stand-in's one catch-up rule: a slot waits for catch-up once its time
// has passed and it is neither done nor skipped; a day with slots is settled
// when no meal slot is open and nothing waits.

namespace {

class CatchUpRuleTest : public BackendCallsTest {
protected:
    QStringList waiting(const std::string& token, const QString& date) {
        QStringList ids;
        for (const QJsonValue& slot : day(token, date)["catchUpSlots"].toArray())
            ids.append(slot["slotId"].toString());
        return ids;
    }
};

} // namespace

TEST_F(CatchUpRuleTest, SlotsWaitOnceTheirTimeHasPassedUntilAnswered) {
    const std::string token = signIn("ada@example.com");
    EXPECT_TRUE(waiting(token, today).isEmpty()); // 07:30: nothing is due yet
    EXPECT_EQ(day(token, today)["daySettled"], false);

    backend.advance(5 * 3600 + 1800); // 13:00
    EXPECT_EQ(waiting(token, today), QStringList({"slot-breakfast", "slot-lunch"}));

    const Answer skipped = call("POST", "/api/tools/skip-slot",
                                {{"slotId", "slot-breakfast"}, {"date", today}}, token);
    EXPECT_EQ(skipped.status, 200) << skipped.body;
    EXPECT_EQ(waiting(token, today), QStringList({"slot-lunch"}));

    // Every slot of an earlier day has had its time.
    const QString yesterday =
        QDate::fromString(today, Qt::ISODate).addDays(-1).toString(Qt::ISODate);
    EXPECT_EQ(waiting(token, yesterday),
              QStringList({"slot-breakfast", "slot-lunch", "slot-dinner"}));
    EXPECT_EQ(day(token, yesterday)["daySettled"], false);
    for (const char* slot : {"slot-breakfast", "slot-lunch", "slot-dinner"})
        call("POST", "/api/tools/skip-slot", {{"slotId", slot}, {"date", yesterday}}, token);
    EXPECT_TRUE(waiting(token, yesterday).isEmpty());
    EXPECT_EQ(day(token, yesterday)["daySettled"], true);
}
