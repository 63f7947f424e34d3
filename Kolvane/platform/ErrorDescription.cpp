/*
 * Reads an exception's what() text as UTF-8.
 */
#include "platform/ErrorDescription.h"

QString describe(const std::exception& error) {
    return QString::fromUtf8(error.what());
}
