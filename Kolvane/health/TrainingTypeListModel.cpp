/*
 * Sends a typed name to the server as a new training type and reports the outcome. add moves
 * m_adding from true back to false around the request, emitting changed at both ends, and leaves
 * either a created record, passed on through added, or an error text. The clock and API client it
 * holds are also handed to the catalogue model it creates.
 */
#include "health/TrainingTypeListModel.h"

#include "day/TrainingEndpoints.h"
#include "health/ManageTrainingTypesModel.h"
#include "net/APIClient.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcList, "com.kolvane.app.TrainingTypeListSheet")
}

TrainingTypeListModel::TrainingTypeListModel(APIClient* api, const Clock* clock,
                                             std::optional<QString> restrictToCategory,
                                             QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_restrictToCategory(std::move(restrictToCategory)) {
    Q_ASSERT(m_clock);
}

QString TrainingTypeListModel::trimmedName(const QString& text) {
    return text.trimmed();
}

// The text is taken by value, so the coroutine owns its copy across the suspension.
OwnedTask TrainingTypeListModel::add(QString text) {
    const QString name = trimmedName(text);
    if (name.isEmpty() || m_adding)
        co_return;
    m_adding = true;
    m_errorText.reset();
    emit changed();
    AddTrainingTypeBody body;
    body.name = name;
    body.category = m_restrictToCategory;
    std::optional<TrainingTypeItem> created;
    try {
        const auto envelope = co_await m_api->request(Endpoints::addTrainingType(body));
        // A reply can carry an error, a usable type or neither; neither counts as a failure, so
        // added goes out just with a real record.
        if (envelope.error)
            m_errorText = tr("Could not add that type. It may already exist.");
        else if (envelope.value && envelope.value->type)
            created = envelope.value->type;
        else
            m_errorText = tr("Could not add that type. Please try again.");
    } catch (const std::exception& error) {
        qCWarning(lcList) << "Adding a training type failed:" << describe(error);
        m_errorText = tr("Could not add that type. Check your connection and try again.");
    }
    // Dropped before added is emitted, so a handler that starts another add is not turned away by
    // the guard above.
    m_adding = false;
    if (created) {
        Haptics::impact(HapticImpactStyle::light);
        emit added(*created);
    }
    emit changed();
}

QDateTime TrainingTypeListModel::now() const {
    return m_clock->now();
}

ManageTrainingTypesModel* TrainingTypeListModel::makeManageModel(QObject* parent) const {
    return new ManageTrainingTypesModel(
        m_api, m_clock, false, [] {}, parent);
}
