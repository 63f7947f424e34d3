#include "day/TrainingTypesStore.h"

#include "net/APIClient.h"
#include "net/TrainingEndpoints.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcTraining, "com.kolvane.app.Training")
}

TrainingTypesStore::TrainingTypesStore(APIClient* api, QObject* parent)
    : QObject(parent)
    , m_api(api) {}

OwnedTask TrainingTypesStore::load() {
    m_isLoading = true;
    emit changed();
    std::optional<ToolEnvelope<ListTrainingTypesResponse>> envelope;
    std::optional<QString> failure;
    try {
        envelope = co_await m_api->request(Endpoints::listTrainingTypes());
    } catch (const std::exception& error) {
        qCWarning(lcTraining) << "Listing training types failed:" << describe(error);
        failure = QString::fromUtf8(error.what());
    }
    if (envelope && envelope->error) {
        failure = *envelope->error;
    } else if (envelope && envelope->value) {
        m_types = envelope->value->types;
        m_categories = envelope->value->categories.value_or(QStringList());
    }
    m_error = failure;
    m_isLoading = false;
    m_didLoad = true;
    emit changed();
}
