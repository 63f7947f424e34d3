#pragma once

#include <QNetworkReply>

// Qt marks 4xx and 5xx answers as errors too; only the errors for which this
// is true mean that no usable answer arrived or that reading it broke off (no
// connection, time-out, cancellation, TLS, a proxy, too many redirects, a
// broken transfer). A redirect that the request's policy refused is not one:
// its 3xx answer is what reaches the caller.
bool isTransportFailure(QNetworkReply::NetworkError error);
