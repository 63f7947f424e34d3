#include "day/TrainingTypesStore.h"

#include "net/APIClient.h"
#include "net/TrainingEndpoints.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcTrainingTypes, "com.kolvane.app.TrainingTypesStore")
}

TrainingTypesStore::TrainingTypesStore(APIClient* api, QObject* parent)
    : QObject(parent)
    , m_api(api) {}

OwnedTask TrainingTypesStore::load() {
    m_isLoading = true;
    emit changed();
    try {
        const auto envelope = co_await m_api->request(Endpoints::listTrainingTypes(), this);
        if (envelope.error) {
            m_error = *envelope.error;
        } else if (envelope.value) {
            m_types = envelope.value->types;
            m_categories = envelope.value->categories.value_or(QStringList());
            m_error.reset();
        }
    } catch (const std::exception& error) {
        qCWarning(lcTrainingTypes).noquote() << "load failed:" << describe(error);
        m_error = describe(error);
    }
    m_isLoading = false;
    m_didLoad = true;
    emit changed();
}
