#pragma once

#include "platform/OwnedTask.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>

class APIClient;

// Has the backend tidy a dictated transcript, but never waits longer than
// `limit` and never fails: a blank transcript, any failure of the request, or
// an answer that comes too late all give the transcript back unchanged. The
// request that loses the race against the limit is aborted.
QCoro::Task<QString> voiceCleanup(QString transcript, std::chrono::milliseconds limit,
                                  APIClient& api);

namespace VoiceCleanupDetail {

// Carries the clean-up's outcome to the waiting caller; gone once the caller
// stopped waiting, so a late outcome reaches nobody. It is the request's
// cancel scope too: once the time limit won the race and the relay is gone,
// the request is aborted rather than left to run.
class Relay : public QObject {
    Q_OBJECT
public:
    std::optional<QString> outcome;
    // Runs the request on its own and reports its text, or the transcript
    // when it fails.
    OwnedTask request(APIClient& api, QString transcript);
    void finish(const QString& text) {
        outcome = text;
        emit finished(text);
    }
signals:
    void finished(const QString& text);
};

} // namespace VoiceCleanupDetail
