/*
 * Carries out the user's answer to the prompt. Switching and declining share one coroutine, which
 * guards against a second answer, awaits the backend and turns the outcome into flags and an error
 * text; asking later just sets the answered flag. The free function at the end sends a request and
 * judges success by the body.
 */
#include "chat/tools/LanguagePromptModel.h"

#include "net/APIClient.h"
#include "net/APIError.h"
#include "platform/ErrorDescription.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

LanguagePromptModel::LanguagePromptModel(LanguagePromptOutput payload, CardActionsRef actions,
                                         QObject* parent)
    : QObject(parent)
    , m_payload(std::move(payload))
    , m_actions(std::move(actions)) {}

void LanguagePromptModel::setPayload(const LanguagePromptOutput& payload) {
    // An equal payload emits nothing, so a repeated delivery causes no needless update.
    if (payload == m_payload)
        return;
    m_payload = payload;
    emit changed();
}

OwnedTask LanguagePromptModel::switchLanguage() {
    return run(true);
}

OwnedTask LanguagePromptModel::decline() {
    return run(false);
}

void LanguagePromptModel::askLater() {
    if (!buttonsEnabled())
        return;
    m_answered = true;
    emit changed();
}

OwnedTask LanguagePromptModel::run(bool switching) {
    if (!buttonsEnabled())
        co_return;
    // Set before the first co_await, so that a second answer given while this one is suspended
    // stops at the guard above.
    m_busy = true;
    emit changed();
    std::optional<QString> failure;
    try {
        CardActions* actions = m_actions.get();
        // Thrown inside the try, so a missing client ends like a failed request, with an error
        // text and the buttons enabled again.
        if (!actions)
            throw APIError::transport(QStringLiteral("no backend client"));
        if (switching)
            co_await actions->setPreferredLanguage(m_payload.detectedCode);
        else
            co_await actions->declineLanguagePrompt();
    } catch (const APIError& error) {
        failure = error.debugDescription();
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // A failure leaves m_answered false, which lets the user try again.
    if (failure)
        m_errorText = failure;
    else
        m_answered = true;
    m_busy = false;
    emit changed();
}

QCoro::Task<> sendExpectingEmptyAnswer(APIClient* api, EndpointRequest request) {
    const APIClient::Response response = co_await api->send(std::move(request));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw APIError::decoding(response.body.isEmpty() ? QStringLiteral("empty body")
                                                         : parseError.errorString());
    // A backend that refuses in a 2xx answer says so in "error": that is no
    // success, whatever the status.
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    // An "error" that is absent, empty or not a string passes, and so does an array body, whose
    // object() is empty.
    if (error.isString() && !error.toString().isEmpty())
        throw APIError::server(response.status, QString::fromUtf8(response.body));
}
