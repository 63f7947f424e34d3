/*
 * Decodes the threads route's answer and checks which faults cost a field and which cost the whole
 * list. Mutations change a fresh copy of one fixture and read it again: a malformed optional field
 * becomes absent, while a missing or mistyped required one throws DecodingError. Threads are also
 * written back through toJson, so the written form must be readable by the same decoder.
 */
#include "chat/HistoryThread.h"

#include "net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The first thread carries each optional field and the second only the three required keys, so one
// read covers both ends.
const char* fixture = R"({"threads":[
  {"id":"th-9","threadLocalDate":"2025-03-09","createdAt":"2025-03-09T07:00:00.000Z",
   "totals":{"kcal":1450,"proteinG":96.5,"carbsG":150,"fatG":48.2},
   "targets":{"kcal":2050,"proteinG":140,"carbsG":220,"fatG":65},
   "weightKg":71.4,
   "training":[{"type":"Strength","durationMins":55}],
   "hasOpenPlan":true,"openPlan":{"kind":"meal_plan"}},
  {"id":"th-8","threadLocalDate":"2025-03-08","createdAt":"2025-03-08T07:00:00.000Z"}
 ],"nextCursor":"c2"})";

HistoryThreadList read(const QByteArray& json) {
    return JsonReader::parse(json).read<HistoryThreadList>();
}

// The copies Qt hands out must be stored back into threads and root, or the change would be lost.
// Only thread 0, the full one, is changed.
QByteArray withFirstThread(const std::function<void(QJsonObject&)>& change) {
    QJsonObject root = QJsonDocument::fromJson(fixture).object();
    QJsonArray threads = root["threads"].toArray();
    QJsonObject thread = threads[0].toObject();
    change(thread);
    threads[0] = thread;
    root["threads"] = threads;
    return QJsonDocument(root).toJson();
}

} // namespace

TEST(HistoryThreadTest, ReadsTheThreadsAnswer) {
    const HistoryThreadList list = read(fixture);
    ASSERT_EQ(list.threads.size(), 2);
    EXPECT_EQ(list.nextCursor, QStringLiteral("c2"));
    const HistoryThread& full = list.threads[0];
    EXPECT_EQ(full.id, QStringLiteral("th-9"));
    EXPECT_EQ(full.threadLocalDate, QStringLiteral("2025-03-09"));
    EXPECT_EQ(full.totals, (DayMacros{1450, 96.5, 150, 48.2}));
    EXPECT_EQ(full.targets->kcal, 2050);
    EXPECT_EQ(full.weightKg, 71.4);
    ASSERT_TRUE(full.training);
    EXPECT_EQ(full.training->first().type, QStringLiteral("Strength"));
    EXPECT_TRUE(full.hasOpenPlan);
    EXPECT_EQ(full.openPlan, HistoryThread::OpenPlan{QStringLiteral("meal_plan")});

    const HistoryThread& bare = list.threads[1];
    // A single present optional would make the chain true, so this one check covers all five.
    EXPECT_FALSE(bare.totals || bare.targets || bare.weightKg || bare.training || bare.openPlan);
    EXPECT_FALSE(bare.hasOpenPlan);

    // Both round-trip through the cached form.
    for (const HistoryThread& thread : list.threads)
        EXPECT_EQ(JsonReader::parse(JsonWriter::encode(thread.toJson())).read<HistoryThread>(),
                  thread);
    // Absent optionals are left out of the written object, but hasOpenPlan is written even when
    // false. QJsonObject returns its keys sorted, hence this order.
    EXPECT_EQ(bare.toJson().keys(),
              (QStringList{"createdAt", "hasOpenPlan", "id", "threadLocalDate"}));
}

TEST(HistoryThreadTest, DayFieldsAreLenientOneMutationAtATime) {
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
        // Besides the damaged field, some checks look at a neighbour: a fault in totals must not
        // take targets with it.
        std::function<bool(const HistoryThread&)> holds;
    };
    const Case cases[] = {
        {"totals of the wrong type", [](QJsonObject& t) { t["totals"] = "lots"; },
         [](const HistoryThread& t) { return !t.totals && t.targets; }},
        {"a totals member of the wrong type",
         [](QJsonObject& t) {
             // One bad member voids the whole object: totals becomes absent, not a DayMacros with
             // kcal at 0.
             t["totals"] = QJsonObject{{"kcal", "x"}};
         },
         [](const HistoryThread& t) { return !t.totals; }},
        {"targets null", [](QJsonObject& t) { t["targets"] = QJsonValue(); },
         [](const HistoryThread& t) { return !t.targets && t.totals; }},
        {"weight as text", [](QJsonObject& t) { t["weightKg"] = "71"; },
         [](const HistoryThread& t) { return !t.weightKg; }},
        {"a training entry without type",
         [](QJsonObject& t) {
             // An entry without a type voids the whole training list, not just itself.
             t["training"] = QJsonArray{QJsonObject{{"note", "x"}}};
         },
         [](const HistoryThread& t) { return !t.training; }},
        {"hasOpenPlan as text", [](QJsonObject& t) { t["hasOpenPlan"] = "yes"; },
         [](const HistoryThread& t) { return !t.hasOpenPlan; }},
        {"hasOpenPlan as 1", [](QJsonObject& t) { t["hasOpenPlan"] = 1; },
         [](const HistoryThread& t) { return !t.hasOpenPlan; }},
        {"openPlan without kind", [](QJsonObject& t) { t["openPlan"] = QJsonObject{}; },
         [](const HistoryThread& t) { return !t.openPlan && t.hasOpenPlan; }},
    };
    for (const Case& c : cases) {
        const HistoryThreadList list = read(withFirstThread(c.change));
        ASSERT_EQ(list.threads.size(), 2) << c.name;
        EXPECT_TRUE(c.holds(list.threads[0])) << c.name;
    }

    // A cursor of the wrong type is no cursor.
    QJsonObject root = QJsonDocument::fromJson(fixture).object();
    root["nextCursor"] = 7;
    EXPECT_EQ(read(QJsonDocument(root).toJson()).nextCursor, std::nullopt);
}

TEST(HistoryThreadTest, RequiredFieldsFailTheWholeList) {
    for (const char* key : {"id", "threadLocalDate", "createdAt"}) {
        EXPECT_THROW(read(withFirstThread([key](QJsonObject& t) { t.remove(key); })), DecodingError)
            << key;
        // The key is present this time and only its type is wrong, which must fail just as a
        // missing key does.
        EXPECT_THROW(read(withFirstThread([key](QJsonObject& t) { t[key] = 3; })), DecodingError)
            << key;
    }
    // The threads key itself is required; a cursor alone does not read as an empty list.
    EXPECT_THROW(read(R"({"nextCursor":"c"})"), DecodingError);
}
