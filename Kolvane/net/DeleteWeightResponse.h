#pragma once

#include "net/JsonReader.h"

#include <QStringList>

#include <optional>

// The answer of delete-weight, in its single ({id}) and bulk ({ids}) forms.
struct DeleteWeightResponse {
    std::optional<bool> ok;
    std::optional<QString> id;
    std::optional<QString> error; // single form; "not_found" when the weigh-in did not exist
    std::optional<QStringList> deletedIds; // present: the backend handled the bulk form
    std::optional<QStringList> notFoundIds;

    // The outcome of a bulk request for `requestedIds`: nothing when the
    // backend did not handle the bulk form (the caller falls back to one
    // request per id); otherwise whether every requested id is now gone,
    // deleted or not found. An empty deletedIds alone is not a success.
    std::optional<bool> bulkDeletionDone(const QStringList& requestedIds) const;

    // Whether a single-form answer counts as deleted: no error, or the
    // weigh-in was not there anyway.
    bool countsAsDeleted() const;

    static DeleteWeightResponse fromJson(const JsonReader& json);
    friend bool operator==(const DeleteWeightResponse&, const DeleteWeightResponse&) = default;
};
