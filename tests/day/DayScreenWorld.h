#pragma once

#include "day/DayKey.h"
#include "day/DayScreenHost.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "day/DelayScheduler.h"
#include "net/JsonWriter.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/BackendFixture.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// Day records for the day screen's tests, written as the backend sends them.
namespace DayJson {

inline QJsonObject slot(const QString& id, const QString& type, const QString& name,
                        const QString& state = QStringLiteral("upcoming"),
                        const std::optional<QString>& mealType = std::nullopt,
                        const std::optional<QString>& time = std::nullopt) {
    QJsonObject json{{QStringLiteral("slotId"), id},
                     {QStringLiteral("slotType"), type},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("state"), state}};
    if (mealType)
        json.insert(QStringLiteral("mealType"), *mealType);
    if (time)
        json.insert(QStringLiteral("usualTime"), *time);
    return json;
}

inline QJsonObject meal(const QString& id, const QString& name,
                        const QString& state = QStringLiteral("upcoming"),
                        const std::optional<QString>& time = std::nullopt) {
    return slot(id, QStringLiteral("meal"), name, state, name.toLower(), time);
}

inline QJsonObject entry(const QString& id, const std::optional<QString>& mealType,
                         std::optional<double> amountG, bool verified, const QString& food,
                         double kcalPer100g, double protein = 10, double carbs = 10,
                         double fat = 5) {
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("verified"), verified},
        {QStringLiteral("food"), QJsonObject{{QStringLiteral("name"), food},
                                             {QStringLiteral("kcalPer100g"), kcalPer100g},
                                             {QStringLiteral("proteinG"), protein},
                                             {QStringLiteral("carbsG"), carbs},
                                             {QStringLiteral("fatG"), fat}}}};
    if (mealType)
        json.insert(QStringLiteral("mealType"), *mealType);
    if (amountG)
        json.insert(QStringLiteral("amountG"), *amountG);
    return json;
}

inline QJsonObject day(const QString& date, const QJsonArray& slotList = {},
                       const QJsonArray& entries = {}) {
    QJsonObject json{{QStringLiteral("date"), date},
                     {QStringLiteral("streak"),
                      QJsonObject{{QStringLiteral("current"), 0}, {QStringLiteral("longest"), 0}}}};
    if (!slotList.isEmpty())
        json.insert(QStringLiteral("slots"), slotList);
    if (!entries.isEmpty())
        json.insert(QStringLiteral("plan"),
                    QJsonObject{{QStringLiteral("entries"), entries},
                                {QStringLiteral("mealBreakdown"), QJsonArray{}},
                                {QStringLiteral("totals"), QJsonObject{}}});
    return json;
}

inline DayState decode(const QJsonObject& json) {
    return DayState::fromJson(JsonReader(json));
}

} // namespace DayJson

// A day screen host over plain values, recording what the screen asked for.
class RecordingDayScreenHost : public DayScreenHost {
public:
    QString date;
    bool unread = false;
    std::optional<QString> draft;
    std::optional<ChatIntent> intent;
    bool chatOpen = false;
    bool estimateOpen = false;
    bool myDayOpen = false;
    std::optional<QString> checkupDate;
    QStringList chatDates;
    std::optional<QString> pending;

    QString viewedDate() const override { return date; }
    void setViewedDate(const QString& value) override {
        if (date == value)
            return;
        date = value;
        emit viewedDateChanged();
    }
    bool chatUnread() const override { return unread; }
    void setChatUnread(bool value) override {
        if (unread == value)
            return;
        unread = value;
        emit chatUnreadChanged();
    }
    void setComposerDraft(const QString& text) override { draft = text; }
    void setChatIntent(const std::optional<ChatIntent>& value) override { intent = value; }
    void setChatOpen(bool open) override { chatOpen = open; }
    // Every sheet asked for, in order.
    QList<Sheet> sheets;
    void openSheet(Sheet sheet) override {
        if (sheet == Sheet::estimate)
            estimateOpen = true;
        else if (sheet == Sheet::myDay)
            myDayOpen = true;
        sheets.append(sheet);
    }
    void openCheckupForm(const std::optional<QString>&, const QString&,
                         const QString& formDate) override {
        checkupDate = formDate;
    }
    void selectChatDate(const QString& value) override { chatDates.append(value); }
    std::optional<QString> pendingOffDayCompletion() const override { return pending; }
    void clearPendingOffDayCompletion() override { setPending(std::nullopt); }
    void setPending(const std::optional<QString>& value) {
        if (pending == value)
            return;
        pending = value;
        emit pendingOffDayCompletionChanged();
    }
};

// The fake backend, the real client, a day store over an in-memory cache, a
// clock that stands still at local noon and a scheduler driven by it.
struct DayScreenWorld : BackendFixture {
    InMemoryDayStateCache cache;
    // The store listens to a signal of its own, so that the loads the tests
    // count are the screen's, not the reloads after every history change.
    RestMutationSignal storeMutations;
    DayStateStore dayState{&api, &cache, &storeMutations};
    ManualClock clock{QDateTime(QDate::currentDate(), QTime(12, 0)).toUTC()};
    ManualScheduler scheduler{clock};
    UserDefaults defaults{sandbox.path(QStringLiteral("defaults.cbor"))};

    DayScreenWorld() { signIn(); }
    // A load or a quiet revalidation still on the wire would leave its
    // coroutine waiting for an answer that never comes: let them land.
    ~DayScreenWorld() {
        // Best effort: a world torn down after a failed step still settles.
        (void)QTest::qWaitFor([this] { return !dayState.isRefreshing(); }, 3000);
        settle(150);
    }

    QString today() const { return DayKey::fromInstant(clock.now()); }
    QString offset(int days) const { return DayKey::offsetDays(days, clock.now().toLocalTime()); }

    // The backend serves `json` for its day, and the store shows it.
    void show(const QJsonObject& json) {
        const QString date = json.value(QStringLiteral("date")).toString();
        serve(json);
        cache.upsertDayState(DayJson::decode(json), date);
        dayState.load(date);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !dayState.isRefreshing(); }, 2000));
    }
    void serve(const QJsonObject& json) {
        const std::string body = JsonWriter::encode(json).toStdString();
        backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, body));
    }
    // Routes answered with a fixed JSON body.
    void answer(const std::string& path, int status, const QJsonObject& body) {
        backend.on("POST", path,
                   FakeBackend::Response::json(status, JsonWriter::encode(body).toStdString()));
    }
    // Requests to `path` so far.
    std::vector<FakeBackend::Request> requestsTo(const std::string& path) const {
        std::vector<FakeBackend::Request> found;
        for (const auto& request : backend.requests()) {
            if (request.path == path)
                found.push_back(request);
        }
        return found;
    }
    static QJsonObject bodyOf(const FakeBackend::Request& request) {
        return QJsonDocument::fromJson(request.bodyBytes()).object();
    }
    // Lets queued work (requests, timers at 0) run.
    static void settle(int ms = 50) { QTest::qWait(ms); }
};
