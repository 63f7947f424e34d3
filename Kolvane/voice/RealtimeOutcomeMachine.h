#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Decides, for each of a dictation's three results (the realtime final text,
// a realtime failure, the recording being ready), what the coordinator does,
// so that exactly one text reaches the composer and a recording stays on disk
// only while the batch road may still need it.
struct RealtimeOutcomeMachine {
    enum class Outcome {
        active,
        finalized,
        failed
    };

    struct Decision {
        enum class Kind {
            deliverRealtime, // text
            deliverBatch,    // url
            none,
            park,
            discardBlob
        };
        Kind kind = Kind::none;
        QString text;
        QUrl url;

        static Decision deliverRealtime(QString text) {
            return {Kind::deliverRealtime, std::move(text), {}};
        }
        static Decision deliverBatch(QUrl url) { return {Kind::deliverBatch, {}, std::move(url)}; }
        static Decision none() { return {Kind::none, {}, {}}; }
        static Decision park() { return {Kind::park, {}, {}}; }
        static Decision discardBlob() { return {Kind::discardBlob, {}, {}}; }
        friend bool operator==(const Decision&, const Decision&) = default;
    };

    Outcome outcome = Outcome::active;
    std::optional<QUrl> parkedBlob;

    Decision realtimeFinal(const QString& text);
    Decision realtimeFailed();
    Decision blobReady(const std::optional<QUrl>& url);

    friend bool operator==(const RealtimeOutcomeMachine&, const RealtimeOutcomeMachine&) = default;
};
