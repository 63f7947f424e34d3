#pragma once

#include "chat/UIMessage.h"
#include "chat/tools/CardActionRecord.h"
#include "chat/tools/CardActions.h"
#include "chat/tools/ProposeMealPlanOutput.h"
#include "day/AmountEditContext.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DayStateStore;
struct ProposeFoodAddOutput;
struct ProposeMemoryOutput;
#include "chat/tools/views/ToolCardPill.h"

// What a card may read beyond its tool part. Beyond the day state, the
// inputs of cards with actions; left empty, such a card is read-only.
struct ToolCardContext {
    // The shared day store itself: the day-type and targets cards read its
    // current day each time they draw, to fill what an answer left out, and
    // draw again when it changes; no card writes to it or loads a day.
    DayStateStore* dayState = nullptr;
    QString callId; // the call the card shows
    QMap<QString, CardActionRecord> cardActions;
    bool isCommitDisabled = false;
    bool inFlight = false;
    std::function<bool()> errorAtSettle;

    // What the cards with buttons do (the plans, a proposed food and its
    // visibility, a USDA lookup's way forward, an entry's amount editor, the
    // memories); null: every card is read-only.
    CardActionsRef actions;

    // The memory cards: the calls the chat store holds as kept, dismissed
    // and undone.
    QSet<QString> keptMemoryCallIds;
    QSet<QString> dismissedMemoryCallIds;
    QSet<QString> undoneMemoryCallIds;
};

// The read-only tool cards by tool name: how each builds its model from a
// tool part, the card that shows it, and the pill shown when no model can be
// built. Models are built anew on every draw; the cards are kept and updated.
class ToolCardRegistry {
public:
    using Part = UIMessage::ToolPart;

    struct Entry {
        QString fallbackText; // "Couldn't render totals."
        // A new card for the part; null when no model can be built.
        std::function<QWidget*(const Part&, const ToolCardContext&)> make;
        // Brings a card of this entry up to date in place; false when `card`
        // is another kind of card or no model can be built.
        std::function<bool(QWidget* card, const Part&, const ToolCardContext&)> update;
    };

    // The entry of a tool name; null for a tool without one here.
    static const Entry* entry(const QString& toolName);
    static QStringList toolNames();
};

// The place of one tool call in the chat, kept per tool call id: the call's
// card, updated in place as the part changes (so the card's own state, such
// as an unfolded search, survives), or the pill when no model can be built.
// A part without output shows nothing.
class ToolCardHost : public QWidget {
    Q_OBJECT

public:
    ToolCardHost(QString callId, ToolCardContext context, QWidget* parent = nullptr);

    const QString& callId() const { return m_callId; }
    void setPart(const UIMessage::ToolPart& part);

    QWidget* card() const { return m_card; }
    ToolCardPill* pill() const { return m_pill; }

private:
    void place(QWidget* widget);

    QString m_callId;
    ToolCardContext m_context;
    QPointer<QWidget> m_card;
    QPointer<ToolCardPill> m_pill;
    QString m_toolName;
};
