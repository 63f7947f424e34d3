#include "net/WeightDeletion.h"

#include "net/APIClient.h"
#include "net/WeightEndpoints.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWeightHistoryStore, "com.kolvane.app.WeightHistoryStore")

QCoro::Task<bool> deleteWeightSamples(APIClient& api, QStringList ids) {
    try {
        const DeleteWeightResponse bulk = co_await api.request(Endpoints::deleteWeights(ids));
        if (const std::optional<bool> done = bulk.bulkDeletionDone(ids))
            co_return *done;
    } catch (const std::exception& error) {
        qCWarning(lcWeightHistoryStore, "bulk delete-weight failed, falling back: %s",
                  error.what());
    }

    bool allDeleted = true;
    for (const QString& id : ids) {
        try {
            const DeleteWeightResponse single = co_await api.request(Endpoints::deleteWeight(id));
            if (!single.countsAsDeleted())
                allDeleted = false;
        } catch (const std::exception& error) {
            qCWarning(lcWeightHistoryStore, "delete-weight failed: %s", error.what());
            allDeleted = false;
        }
    }
    co_return allDeleted;
}
