#include "ui/QuickLogSupport.h"

#include "net/APIError.h"

#include <QCoreApplication>

QString QuickLogSupport::saveErrorMessage(const std::exception& error,
                                          const QString& rejectedInput) {
    const auto* api = dynamic_cast<const APIError*>(&error);
    if (api && api->kind() == APIError::Case::server && api->status() == 400)
        return rejectedInput;
    return QCoreApplication::translate("QuickLogSupport",
                                       "Could not save. Check your connection and try again.");
}
