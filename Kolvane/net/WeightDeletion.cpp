/*
 * Deletes weigh-ins through one bulk request and, when that throws or settles nothing, through one
 * request per id, merging the results into a single bool.
 */
#include "net/WeightDeletion.h"

#include "net/APIClient.h"
#include "net/WeightEndpoints.h"

#include <QLoggingCategory>

namespace {
// The removal is the weight history list's: its lines go under its category.
Q_LOGGING_CATEGORY(lcWeightDeletion, "com.kolvane.app.WeightHistory")
} // namespace

QCoro::Task<bool> deleteWeightSamples(APIClient& api, QStringList ids) {
    try {
        const DeleteWeightResponse bulk = co_await api.request(Endpoints::deleteWeights(ids));
        // A false verdict also ends here, without a retry; just a reply with no verdict drops to
        // the loop.
        if (const std::optional<bool> done = bulk.bulkDeletionDone(ids))
            co_return *done;
    } catch (const std::exception& error) {
        qCCritical(lcWeightDeletion, "bulk delete-weight failed, falling back: %s", error.what());
    }

    // One failure doesn't stop the loop: with three ids and the second throwing, the third is
    // still sent and the result is false.
    bool allDeleted = true;
    for (const QString& id : ids) {
        try {
            const DeleteWeightResponse single = co_await api.request(Endpoints::deleteWeight(id));
            if (!single.countsAsDeleted())
                allDeleted = false;
        } catch (const std::exception& error) {
            qCCritical(lcWeightDeletion, "delete-weight failed: %s", error.what());
            allDeleted = false;
        }
    }
    co_return allDeleted;
}
