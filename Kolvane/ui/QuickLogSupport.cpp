/*
 * Picks the sheet's own hint, passed through unchanged, for refused input, else a translated line
 * about the connection.
 */
#include "ui/QuickLogSupport.h"

#include <QCoreApplication>

QString QuickLogSupport::saveErrorMessage(bool inputRejected, const QString& rejectedInput) {
    if (inputRejected)
        return rejectedInput;
    return QCoreApplication::translate("QuickLogSupport",
                                       "Could not save. Check your connection and try again.");
}
