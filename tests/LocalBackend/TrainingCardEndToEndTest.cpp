// The up-next training card's model with the app's real client against the
// stand-in backend: the catalogue, a log with minutes that marks the slot
// done, and the undo that takes it back.

#include "BackendCallsTest.h"
#include "day/DayState.h"
#include "day/UpNextTrainingModel.h"
#include "net/APIClient.h"
#include "net/JsonReader.h"
#include "net/KeychainStore.h"
#include "net/RestMutationSignal.h"
#include "net/SessionPayload.h"
#include "platform/Clock.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"

#include <QDate>
#include <QNetworkAccessManager>

namespace {

// Drives the training card's model through a real network client and checks each step against the
// day fetched again from the backend. The session has to be in the keychain before the client
// sends anything, and the model's selection has to be seeded before training is logged. Logging
// hands back an undo, which the test then runs.
class TrainingCardEndToEndTest : public BackendCallsTest {
protected:
    TrainingCardEndToEndTest()
        : BackendCallsTest(/*seedDemoDays=*/true) {}

    AppDataSandbox sandbox;
    QNetworkAccessManager network;
    // Built from the sandbox's path, so it must stay declared after sandbox: members are
    // constructed in declaration order.
    KeychainStore keychain{sandbox.path(QStringLiteral("data/com.kolvane.app"))};
    RestMutationSignal mutations;
    SystemClock clock;
};

TEST_F(TrainingCardEndToEndTest, TheCardLogsTrainingThatTheDayShowsAndItsUndoTakesItBack) {
    const std::string token = signIn("ada@example.com");
    keychain.save(SessionPayload{QString::fromStdString(token), QStringLiteral("ada"), std::nullopt,
                                 std::nullopt, std::nullopt});
    APIClient api(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(backend.port())), &keychain,
                  &network, &mutations);
    // Tomorrow: the demo week has no training logged there yet.
    const QString tomorrow =
        QDate::fromString(today, "yyyy-MM-dd").addDays(1).toString("yyyy-MM-dd");
    // Takes the slot and the suggestion from one fetch, so both describe the same state of the
    // day. Without a training slot it records a failure and returns a default slot, as a lambda
    // with a return value cannot use ASSERT.
    const auto trainingSlot = [&] {
        const DayState state = DayState::fromJson(JsonReader(day(token, tomorrow)));
        for (const DaySlotInstance& slot : state.slots_.value_or(QList<DaySlotInstance>())) {
            if (slot.slotType == DaySlotType::training)
                return std::make_pair(slot, state.trainingSuggestion);
        }
        ADD_FAILURE() << "no training slot";
        return std::make_pair(DaySlotInstance(), state.trainingSuggestion);
    };
    const auto [slot, suggestion] = trainingSlot();
    ASSERT_TRUE(suggestion.has_value());

    QList<UpNextTrainingModel::Undo> undos;
    UpNextTrainingModel::Inputs inputs;
    inputs.slot = slot;
    inputs.trainingSuggestion = suggestion;
    inputs.date = tomorrow;
    // Captures undos by reference, so the list is declared before the model and outlives it.
    inputs.onAnswered = [&](const QString&, UpNextTrainingModel::Undo undo) {
        undos.append(std::move(undo));
    };
    UpNextTrainingModel model(std::move(inputs), &api, &clock);
    // Must finish before the checks below, which read the catalogue and the preselected type.
    await(model.seedSelection());
    ASSERT_FALSE(model.allTypes().isEmpty());
    // The suggested type is chosen and known to the catalogue.
    ASSERT_EQ(model.selectedIds(), QSet<QString>{suggestion->typeId});
    model.setDurationText(suggestion->typeId, QStringLiteral("40"));
    await(model.logTraining());
    ASSERT_FALSE(model.errorText().has_value());
    ASSERT_EQ(undos.size(), 1);

    const DayState logged = DayState::fromJson(JsonReader(day(token, tomorrow)));
    ASSERT_TRUE(logged.training.has_value());
    ASSERT_EQ(logged.training->size(), 1);
    EXPECT_EQ(logged.training->first().type, suggestion->type);
    // The day was fetched anew, so the slot is found by its id; the copy taken before logging
    // still holds the old state.
    for (const DaySlotInstance& s : *logged.slots_) {
        if (s.slotId == slot.slotId) {
            EXPECT_EQ(s.state, DaySlotState::done);
        }
    }

    await(undos.first()());
    const DayState undone = DayState::fromJson(JsonReader(day(token, tomorrow)));
    // A day without training may leave the list out or send it empty, and either counts as undone.
    EXPECT_TRUE(!undone.training || undone.training->isEmpty());
}

} // namespace
