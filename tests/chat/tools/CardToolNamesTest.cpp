/*
 * Pins down which strings cardToolNames() contains, matched exactly and with case, and how many
 * there are. The second test has two threads ask for the set at once and compares the address and
 * size each one got.
 */
#include "chat/tools/CardToolNames.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CardToolNamesTest, Membership) {
    const std::pair<const char*, bool> cases[] = {
        {"getTodayTotals", true},
        {"deleteMealEntries", true},
        {"proposeMemory", true},
        {"setDayType", true},
        {"updateFood", true},
        {"verifyMealEntries", true},
        {"searchFoods", false},
        {"GetTodayTotals", false},
        {"DeleteMealEntries", false},
        {"SetDayType", false},
        {"", false},
        {"getTodayTotals ", false},
    };
    for (const auto& [name, member] : cases)
        EXPECT_EQ(cardToolNames().contains(QString::fromLatin1(name)), member) << name;
    // The table samples only some names, so the count is what notices one added or dropped
    // elsewhere.
    EXPECT_EQ(cardToolNames().size(), 27);
}

TEST(CardToolNamesTest, FirstReadFromTwoThreadsSeesOneFinishedSet) {
    // Run in a fresh process so that this is the first read of the set.
    const QSet<QString>* seen[2] = {nullptr, nullptr};
    qsizetype sizes[2] = {0, 0};
    std::thread a([&] {
        seen[0] = &cardToolNames();
        sizes[0] = seen[0]->size();
    });
    std::thread b([&] {
        seen[1] = &cardToolNames();
        sizes[1] = seen[1]->size();
    });
    // Each thread writes only its own slots, so no lock is needed, but both must be joined before
    // the slots are read.
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(sizes[0], 27);
    EXPECT_EQ(sizes[1], 27);
}
