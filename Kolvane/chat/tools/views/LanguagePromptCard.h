#pragma once

#include "chat/tools/LanguagePromptModel.h"
#include "chat/tools/views/ToolCardFrame.h"

#include <memory>
#include <optional>

class CardButton;
class PulseLabel;
class ToolCardText;

// A "proposeLanguagePreference" call: switch to the detected language,
// decline, or ask later. The answer and its state are the card's model's;
// the card is a container whose buttons keep their own labels.
class LanguagePromptCard : public ToolCardFrame {
    Q_OBJECT

public:
    struct Fields {
        LanguagePromptOutput payload;
        CardActionsRef actions; // none: every answer fails
    };

    struct Display {
        QString eyebrow;
        QString title;
        QString line;
        QString switchTitle;
        bool switchBusy = false;
        qreal switchOpacity = 1;
        bool buttonsEnabled = true;
        std::optional<QString> errorText;
    };

    static Display derive(const LanguagePromptModel& model);

    // The card owns its model, which holds the first fields.
    explicit LanguagePromptCard(std::unique_ptr<LanguagePromptModel> model,
                                QWidget* parent = nullptr);

    void setFields(const Fields& fields);
    LanguagePromptModel* model() const { return m_model; }
    Display display() const { return derive(*m_model); }

    CardButton* switchButton() const { return m_switch; }
    CardButton* declineButton() const { return m_decline; }
    CardButton* askLaterButton() const { return m_askLater; }

private:
    void apply();
    void dimSwitch();

    LanguagePromptModel* m_model;
    PulseLabel* m_eyebrow;
    ToolCardText* m_title;
    ToolCardText* m_line;
    CardButton* m_switch;
    CardButton* m_decline;
    CardButton* m_askLater;
    ToolCardText* m_error;
};
