#pragma once

#include "chat/views/MarkdownParser.h"
#include "chat/views/TextPrint.h"

#include <QBasicTimer>
#include <QChar>
#include <QList>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>
#include <optional>

class QObject;

// The life of a text run's document, apart from what is laid out in it: made
// when first asked for, kept while its text may grow, and, once the text is
// finished (settled), let go between the passes of the event loop that use
// it, to be built again from the content kept for it at the width it had.
// Beside it, the print of what it was built from, which tells whether the
// next content is the same or grew from it.
//
// A document costs more to make and destroy than its text: the documents let
// go are emptied and a few kept, for the next ones to be built in (a
// streamed answer starts paragraphs as fast as its finished ones let theirs
// go).
class MarkdownRunDocument {
public:
    // The release timer's events go to `owner`, which hands them back
    // through isReleaseTimer().
    explicit MarkdownRunDocument(QObject* owner);
    ~MarkdownRunDocument();
    MarkdownRunDocument(const MarkdownRunDocument&) = delete;
    MarkdownRunDocument& operator=(const MarkdownRunDocument&) = delete;

    // Sets a new document up as a run's are.
    static void setUp(QTextDocument& document);

    bool holds() const { return m_document != nullptr; }
    // The document as it stands, made empty (or taken from the spare ones)
    // when there is none.
    QTextDocument& document();
    // Whether the document went, and is to be built again from settled().
    bool isReleased() const { return !m_document && m_settled; }
    // The width the text is laid out at, kept while its document is gone.
    qreal textWidth() const { return m_document ? m_document->textWidth() : m_releasedWidth; }
    // While the document is gone: the width to build it at again.
    qreal releasedWidth() const { return m_releasedWidth; }
    void setReleasedWidth(qreal width) { m_releasedWidth = width; }

    // The content of a finished text, whose document goes between passes.
    const std::optional<MarkdownInline>& settled() const { return m_settled; }
    void settle(MarkdownInline content);
    // The text goes on changing: its document, which the run builds again
    // first when it went, is kept from now on.
    void unsettle();

    // Lets a settled document go once the event loop has handled what is
    // pending (a zero timer), so that measuring and placing one change share
    // one build.
    void scheduleRelease();
    void stopRelease();
    bool isReleaseTimer(int timerId) const {
        return m_releaseTimer.isActive() && m_releaseTimer.timerId() == timerId;
    }
    // A settled document goes to the spare ones, its width kept; whether it
    // went.
    bool release();
    // Forgets the document, the content and the print, as one just made.
    void reset();

    // Whether a document was built for content since it was made or reset.
    bool built() const { return m_built; }
    void markBuilt() { m_built = true; }
    // Whether it holds any text, known without reading the document.
    bool hasText() const { return m_print.size() > 0; }
    qsizetype printedSize() const { return m_print.size(); }
    // Whether `content` is what the document was built from.
    bool isBuiltFrom(const MarkdownInline& content) const;
    // Whether `next` is the content built with text added at the end and
    // every character keeping its format: then inserting the new characters
    // gives the same document as building it again. On a match, `grown`
    // gets the print of `next`'s text.
    bool extends(const MarkdownInline& next, TextPrint* grown) const;
    void remember(const MarkdownInline& content, const TextPrint& print);

private:
    QObject* m_owner;
    std::unique_ptr<QTextDocument> m_document;
    std::optional<MarkdownInline> m_settled;
    // The width the document had when it went, to be built again at.
    qreal m_releasedWidth = -1;
    QBasicTimer m_releaseTimer;
    // What the document was built from, without its text.
    TextPrint m_print;
    QList<QTextLayout::FormatRange> m_runs;
    QChar m_last;
    bool m_built = false;
};
