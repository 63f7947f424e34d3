#pragma once

#include "chat/ChatScreenModel.h"
#include "chat/ComposerExtrasModel.h"
#include "day/views/RepeatTomorrowCard.h"

#include <QPointer>
#include <QWidget>

class ContextChipStrip;
class QVBoxLayout;

// The gap chips and the repeat-tomorrow card, placed in the chat's bottom
// stack under the reply pill. It lays out from its ComposerExtrasModel; the
// card fades in over 0.18 s (at once when motion is reduced).
class ComposerExtrasView : public QWidget {
    Q_OBJECT

public:
    explicit ComposerExtrasView(ChatScreenModel& screen, QWidget* parent = nullptr);

    static constexpr int cardFadeMs = 180;

    ComposerExtrasModel& model() { return m_model; }
    ContextChipStrip* chips() const { return m_chips; }
    RepeatTomorrowCard* repeatCard() const { return m_card; }
    // The card that is fading out, until it has gone.
    RepeatTomorrowCard* leavingCard() const { return m_leaving; }

private:
    void refresh();
    void refreshVisibility();

    ComposerExtrasModel m_model;
    ChatScreenModel& m_screen;
    ComposerExtrasModel::Display m_shown;
    QVBoxLayout* m_column;
    ContextChipStrip* m_chips;
    QWidget* m_cardBox;
    QPointer<RepeatTomorrowCard> m_card;
    QPointer<RepeatTomorrowCard> m_leaving;
    QString m_cardDate;
};
