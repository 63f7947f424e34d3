#pragma once

#include "chat/UIMessage.h"
#include "chat/tools/AssistantPartDispatch.h"
#include "chat/tools/CardActionRecord.h"
#include "chat/tools/views/ToolCardRegistry.h"
#include "chat/views/TextPrint.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DayStateStore;
class MessageImages;
struct ProposeFoodAddOutput;
class QVariantAnimation;

// One part of an assistant message as the chat shows it: text as the
// assistant's bubble, reasoning and images as their rows, and a tool call as
// a pill (running, failed, not drawable, refused) or its card. The row keeps
// nothing of its own: each setFields reads the part anew; a card already
// shown for the same tool is updated in place, so its own state survives.
class AssistantPartRow : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        UIMessage::Part part;
        // The shared day store, not a copy of its day: the row hands it to
        // the tool cards, which read the day live, and two rows over
        // different store objects compare unequal.
        DayStateStore* dayState = nullptr;
        bool isCommitDisabled = false;
        bool inFlight = false;
        std::function<bool()> errorAtSettle;
        QMap<QString, CardActionRecord> cardActions;
        // The app's message images ("data:", folder files, "r2://" keys
        // through the client); without them only local images show.
        MessageImages* images = nullptr;
        // Local image files are read only from inside this folder.
        QString imageFolder;
        // What the cards with buttons act through (see ToolCardContext).
        ToolCardContext cards;
        // For a text part: what the caller found of its text, if it read it
        // (see MarkdownText::Fields).
        std::optional<CheckedText> checkedText = std::nullopt;
    };

    enum class Shown {
        nothing,
        text,
        reasoning,
        image,
        pill,
        card
    };

    explicit AssistantPartRow(Fields fields, QWidget* parent = nullptr);

    // What the row was drawn from; a text part's text is not kept.
    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);

    Shown shown() const { return m_shown; }
    // The tool decision of the last render; meaningful for tool parts.
    const AssistantPartDispatch::ToolDecision& decision() const { return m_decision; }
    QWidget* content() const { return m_content; }
    QWidget* card() const { return m_shown == Shown::card ? m_cardWidget.data() : nullptr; }
    // The card's entry, running while a new card fades and grows in.
    QVariantAnimation* entryAnimation() const { return m_entry; }
    QString pillText() const;
    // Parts drawn again so far, by any row; for the benchmark and tests.
    static quint64 renderCount();

signals:
    // A click on the part's image.
    void imageTapped(const QString& url);

private:
    void render();
    void renderTool(const UIMessage::ToolPart& part);
    void place(QWidget* widget, Shown shown);
    void fadeIn();

    Fields m_fields;
    Shown m_shown = Shown::nothing;
    AssistantPartDispatch::ToolDecision m_decision;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_cardWidget;
    QString m_cardTool;
    QVariantAnimation* m_entry = nullptr;
};

// Whether `url` may be shown as an image: a data URL, or a local file inside
// `imageFolder` (after resolving links); never any other place on disk.
bool isShowableImageUrl(const QString& url, const QString& imageFolder);
