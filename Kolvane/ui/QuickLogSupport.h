#pragma once

#include <QString>

#include <exception>

// Shared wording of the small editing sheets.
class QuickLogSupport {
public:
    // The one line a sheet shows after a failed save: `rejectedInput` (the
    // sheet's own hint) when the backend refused the input with a 400,
    // whatever its body says; otherwise a generic line about the connection.
    static QString saveErrorMessage(const std::exception& error, const QString& rejectedInput);
};
