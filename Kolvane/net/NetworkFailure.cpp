/*
 * Separates failed transfers from answered requests, mostly by the numeric order of Qt's error
 * codes.
 */
#include "net/NetworkFailure.h"

bool isTransportFailure(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::InsecureRedirectError:
        return false;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolFailure:
        return true;
    default:
        // ContentAccessDenied is 201, so HostNotFoundError (3) gives true and ContentNotFoundError
        // (203) gives false.
        return error < QNetworkReply::ContentAccessDenied;
    }
}
