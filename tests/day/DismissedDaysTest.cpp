#include "day/DismissedDays.h"

#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"
#include "support/QtPrinters.h"

#include <QCborArray>

#include <gtest/gtest.h>

// The read-only path (the chat's day card) and the pruning path (the day
// screen's cards) read one stored list the same way; only the second writes.
TEST(DismissedDaysTest, ReadingWithoutWritingFollowsTheSameRuleAsThePruningRead) {
    AppDataSandbox sandbox;
    UserDefaults defaults(sandbox.path(QStringLiteral("defaults.cbor")));
    const QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
    const QString key = QStringLiteral("someCardDismissed");

    QCborArray mixed = QCborArray::fromStringList({"2026-12-17"});
    mixed.append(7);
    struct Case {
        const char* name;
        QCborArray stored;
        QSet<QString> days;
    };
    const Case cases[] = {
        {"old days drop, the 30th day back stays",
         QCborArray::fromStringList({"2026-11-16", "2026-11-17", "2026-12-17"}),
         {"2026-11-17", "2026-12-17"}},
        {"a non-string makes the whole list read as empty", mixed, {}},
        {"nothing stored", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setArray(key, c.stored);
        EXPECT_EQ(DismissedDays::recent(defaults, key, now), c.days);
        EXPECT_EQ(defaults.arrayValue(key), c.stored); // untouched by the plain read
        EXPECT_EQ(DismissedDays::load(defaults, key, now), c.days);
    }
}
