#pragma once

#include <QStringList>
#include <qcoro/qcorotask.h>

class APIClient;

// Deletes a selection of weigh-ins: one bulk request, and one request per id
// when the backend does not handle the bulk form (or the bulk request fails).
// True only when every id is gone (deleted, or not found anyway); a bulk
// answer that removed nothing is not a success. Never throws.
QCoro::Task<bool> deleteWeightSamples(APIClient& api, QStringList ids);
