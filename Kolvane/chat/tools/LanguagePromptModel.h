#pragma once

#include "chat/tools/CardActions.h"
#include "chat/tools/LanguagePromptOutput.h"
#include "net/Endpoint.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class APIClient;

// The language prompt's answer: make the detected language the user's
// preferred one, decline the prompt, or ask later (nothing is sent). The
// state lives as long as the card: busy while a request runs, answered once
// one succeeded or the user chose later, and the last error's text, which is
// never cleared.
class LanguagePromptModel : public QObject {
    Q_OBJECT

public:
    // The answers go through `actions`; without them, each answer fails.
    LanguagePromptModel(LanguagePromptOutput payload, CardActionsRef actions,
                        QObject* parent = nullptr);

    const LanguagePromptOutput& payload() const { return m_payload; }
    // A new answer of the same call; the state stays.
    void setPayload(const LanguagePromptOutput& payload);

    bool busy() const { return m_busy; }
    bool answered() const { return m_answered; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool buttonsEnabled() const { return !m_busy && !m_answered; }

    OwnedTask switchLanguage();
    OwnedTask decline();
    void askLater();

signals:
    void changed();

private:
    OwnedTask run(bool switching);

    LanguagePromptOutput m_payload;
    CardActionsRef m_actions;
    bool m_busy = false;
    bool m_answered = false;
    std::optional<QString> m_errorText;
};

// Sends `request` and reads its answer as an empty one: a body that is not
// JSON (an empty one included) fails as decoding, and a JSON object with a
// non-empty "error" text fails as a server error of that status.
QCoro::Task<> sendExpectingEmptyAnswer(APIClient* api, EndpointRequest request);
