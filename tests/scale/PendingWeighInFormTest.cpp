#include "platform/UserDefaults.h"
#include "scale/ScaleLocalStore.h"
#include "support/AppDataSandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

// How a saved weigh-in's time is written in the settings file: seconds, with
// their fraction, since 2001-01-01 00:00:00 UTC, as a JSON number.

TEST(PendingWeighInFormTest, TakenAtIsStoredAsSecondsSinceTwoThousandOne) {
    AppDataSandbox sandbox;
    UserDefaults defaults(sandbox.path(QStringLiteral("defaults.cbor")));
    ScaleLocalStore local(defaults);
    PendingWeighIn weighIn{QUuid::createUuid(), 80.5, 512.0, QStringLiteral("s1"),
                           QDateTime(QDate(2025, 3, 4), QTime(7, 15, 30, 250), QTimeZone::utc())};
    local.saveOutbox({weighIn});

    const QJsonObject stored =
        QJsonDocument::fromJson(*defaults.dataValue(ScaleLocalStore::outboxKey))
            .array()
            .first()
            .toObject();
    const QJsonValue takenAt = stored.value(QStringLiteral("takenAt"));
    ASSERT_TRUE(takenAt.isDouble());
    EXPECT_DOUBLE_EQ(takenAt.toDouble(), 762765330.25);
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("impedanceOhms")).toDouble(), 512.0);

    // A record written elsewhere with that number reads back as that instant,
    // and one from before 2001 as a negative count.
    QJsonObject written = stored;
    written.insert(QStringLiteral("takenAt"), -86400.5);
    defaults.setData(ScaleLocalStore::outboxKey,
                     QJsonDocument(QJsonArray{stored, written}).toJson());
    const QList<PendingWeighIn> read = local.loadOutbox();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].takenAt, weighIn.takenAt);
    EXPECT_EQ(read[1].takenAt,
              QDateTime(QDate(2000, 12, 30), QTime(23, 59, 59, 500), QTimeZone::utc()));
}
