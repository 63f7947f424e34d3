/*
 * Works out what the day-type chip shows and carries out the switch to another type. The chip is
 * computed from the day's state alone. A switch sends the request, checks the answer for a refusal
 * in two steps, and only then reloads the day, so that the new type reaches the chip through the
 * store.
 */
#include "day/DayTypeChoice.h"

#include "day/DayEndpoints.h"
#include "day/DayStateStore.h"
#include "net/APIClient.h"
#include "net/APIError.h"

#include <QPointer>

namespace {

// The non-empty "error" text of an answer, if it has one.
std::optional<QString> refusalText(const QByteArray& body) {
    // A body that does not parse, or is not an object, counts as carrying no refusal; decoding the
    // response afterwards decides what becomes of it.
    try {
        const JsonReader json = JsonReader::parse(body);
        if (!json.isObject())
            return std::nullopt;
        const auto error = json.tryRead<QString>(QStringLiteral("error"));
        if (error && !error->isEmpty())
            return error;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

// The comparison ignores case: "Default" with inferOnTraining gives "Training day" and without it
// "Rest day", while a name such as "Long run" comes back unchanged.
QString DayTypeChoice::displayName(const QString& name, bool inferOnTraining) {
    if (name.toLower() == QLatin1String("default"))
        return inferOnTraining ? tr("Training day") : tr("Rest day");
    return name;
}

std::optional<DayTypeChoice::Chip> DayTypeChoice::chip(const std::optional<DayState>& state) {
    if (!state || !state->activeTargetType || state->availableTargetTypes.size() < 2)
        return std::nullopt;
    const DayActiveTargetType& active = *state->activeTargetType;
    // Stays false when the active type is not among the available ones, so a type named "default"
    // then reads as "Rest day".
    bool infer = false;
    for (const DayAvailableTargetType& type : state->availableTargetTypes) {
        if (type.id == active.id) {
            infer = type.inferOnTraining;
            break;
        }
    }
    Chip chip;
    chip.displayName = displayName(active.name, infer);
    QString suffix;
    // A state without a source is treated as default_, which adds neither an icon nor a suffix to
    // the label.
    switch (state->activeTargetSource.value_or(DayTypeSource::default_)) {
    case DayTypeSource::inferred:
        chip.icon = QStringLiteral("dumbbell.fill");
        suffix = tr(", auto-selected from training");
        break;
    case DayTypeSource::explicit_:
        chip.icon = QStringLiteral("checkmark");
        suffix = tr(", set by you");
        break;
    case DayTypeSource::default_:
        break;
    }
    chip.accessibleLabel = chip.displayName + suffix;
    return chip;
}

QCoro::Task<> DayTypeChoice::switchDayType(APIClient* api, DayStateStore* dayState,
                                           QString targetTypeId, QString date) {
    // The store can be destroyed while the request is awaited; the weak pointer lets the code
    // after it notice.
    const QPointer<DayStateStore> store(dayState);
    const APIClient::Response response =
        co_await api->send(Endpoints::setDayType(targetTypeId, date));
    // The route answers without the tool envelope, so a refusal ({"error":
    // "..."}) or "ok": false would otherwise read as a switch that happened.
    if (const auto refusal = refusalText(response.body))
        throw APIError::server(200, *refusal);
    const auto answer = api->decode<SetDayTypeResponse>(response.body);
    // Comes after the refusal check, so an answer with both an error text and "ok" false throws
    // the text rather than the raw body.
    if (answer.ok == false)
        throw APIError::server(200, QString::fromUtf8(response.body));
    if (store)
        store->load(date);
}
