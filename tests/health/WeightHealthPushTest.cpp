/*
 * Drives the push of one weigh-in to the Health app, first through the model over a fake store and
 * then through the sheet over an unavailable one. A push asks for access while that is undecided
 * and, once authorized, writes the weight at the date set on the model. The fake lets a test
 * choose the outcome of both steps.
 */
#include "day/DayTimeZone.h"
#include "health/HealthKitService.h"
#include "health/WeightHealthPushModel.h"
#include "health/views/WeightHealthPushSheet.h"
#include "support/Await.h"
#include "support/Snapshot.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

// The push sheet: unavailable as on Linux, and its messages over a store
// that exists.

namespace {

// A store that is there, with the access and write outcome a test sets.
class FakeHealthStore final : public HealthStore {
public:
    HealthShareStatus status = HealthShareStatus::notDetermined;
    HealthShareStatus afterRequest = HealthShareStatus::denied;
    bool writeFails = false;
    int writes = 0;
    QDateTime written;

    bool isAvailable() const override { return true; }
    HealthShareStatus weightShareStatus() const override { return status; }
    // A refusal is not thrown: the request only moves status to the outcome the test chose, and
    // weightShareStatus() reports it from then on.
    QCoro::Task<> requestWeightAccess() override {
        status = afterRequest;
        co_return;
    }
    QCoro::Task<> writeWeight(double, QDateTime at) override {
        ++writes;
        // Recorded before the throw, so a failed write still shows which date was handed over.
        written = at;
        if (writeFails)
            throw std::runtime_error("refused");
        co_return;
    }
};

const QDateTime kLogged(QDate(2025, 3, 10), QTime(7, 5), Qt::UTC);
const QDateTime kNow(QDate(2025, 3, 12), QTime(9, 0), Qt::UTC);

} // namespace

TEST(WeightHealthPushTest, PushMessagesFollowAccessAndTheWrite) {
    struct Case {
        HealthShareStatus afterRequest;
        bool writeFails;
        std::optional<QString> message;
        bool pushed;
    };
    const Case cases[] = {
        {HealthShareStatus::denied, false,
         QString("Allow Kolvane to write weight in the Health app, then try again."), false},
        {HealthShareStatus::authorized, true, QString("Couldn't write to Apple Health. Try again."),
         false},
        {HealthShareStatus::authorized, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        FakeHealthStore store;
        store.afterRequest = c.afterRequest;
        store.writeFails = c.writeFails;
        HealthKitService service(&store);
        WeightHealthPushModel model(&service, 72.4, kLogged);
        // One hour before the logged time, 06:05 instead of 07:05 UTC, so the written date shows
        // that the model uses the chosen date and not the one it was built with.
        model.setDate(kLogged.addSecs(-3600));
        await(model.push());
        EXPECT_EQ(model.errorText(), c.message);
        EXPECT_EQ(model.pushed(), c.pushed);
        EXPECT_FALSE(model.busy());
        if (c.afterRequest == HealthShareStatus::authorized) {
            EXPECT_EQ(store.written, kLogged.addSecs(-3600));
        }
        // After a failure the same model can push again; after a success it can't.
        EXPECT_EQ(model.canPush(), !c.pushed);
    }
}

TEST(WeightHealthPushTest, WithoutHealthTheSheetShowsWhyAndCannotPush) {
    // Etc zones have their sign reversed, so this one is an hour ahead of UTC and 07:05 UTC is
    // 08:05 local. The picker's times are therefore converted back before they are compared.
    // German numbers take a decimal comma, yet the weight is expected with a point.
    ScopedTimeZone zone("Etc/GMT-1", QLocale(QLocale::German, QLocale::Germany));
    UnavailableHealthStore store;
    HealthKitService service(&store);
    auto* model = new WeightHealthPushModel(&service, 72.456, kLogged);
    WeightHealthPushSheet sheet(model, kNow);
    EXPECT_EQ(sheet.findChild<QLabel*>("WeightHealthPushWeight")->text(), "72.46");
    EXPECT_FALSE(sheet.pushButton()->isEnabled());
    EXPECT_EQ(sheet.pushButton()->text(), "Push to Apple Health");
    EXPECT_FALSE(sheet.findChild<QLabel*>("WeightHealthPushNote")->isHidden());
    EXPECT_EQ(sheet.datePicker()->dateTime().toUTC(), kLogged);
    EXPECT_EQ(sheet.datePicker()->maximumDateTime().toUTC(), kNow);

    renderBoth("WeightHealthPushSheet", QSize(420, 320), [&] {
        return new WeightHealthPushSheet(new WeightHealthPushModel(&service, 72.456, kLogged),
                                         kNow);
    });
}
