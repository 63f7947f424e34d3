#pragma once

#include <QString>

// Shared wording of the small editing sheets.
class QuickLogSupport {
public:
    // The one line a sheet shows after a failed save: `rejectedInput` (the
    // sheet's own hint) when the backend refused the input
    // (APIError::rejectsInput), otherwise a generic line about the connection.
    static QString saveErrorMessage(bool inputRejected, const QString& rejectedInput);
};
