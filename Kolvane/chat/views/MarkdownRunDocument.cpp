#include "chat/views/MarkdownRunDocument.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <utility>

namespace {

// Documents let go, emptied, for the next runs to build in.
constexpr qsizetype spareDocumentLimit = 4;

QList<QTextDocument*>& spareDocuments() {
    static QList<QTextDocument*> spare;
    // Gone with the application, while the fonts they use still are.
    static const bool cleared = [] {
        qAddPostRoutine([] { qDeleteAll(std::exchange(spareDocuments(), {})); });
        return true;
    }();
    Q_UNUSED(cleared)
    return spare;
}

void giveBack(std::unique_ptr<QTextDocument> document) {
    if (!document || spareDocuments().size() >= spareDocumentLimit)
        return;
    document->clear();
    // As a new one comes.
    document->setTextWidth(-1);
    document->setDefaultFont(QFont());
    spareDocuments().append(document.release());
}

} // namespace

MarkdownRunDocument::MarkdownRunDocument(QObject* owner)
    : m_owner(owner) {}

MarkdownRunDocument::~MarkdownRunDocument() {
    giveBack(std::move(m_document));
}

void MarkdownRunDocument::setUp(QTextDocument& document) {
    document.setDocumentMargin(0);
    document.setUndoRedoEnabled(false);
}

QTextDocument& MarkdownRunDocument::document() {
    if (!m_document && !spareDocuments().isEmpty()) {
        m_document.reset(spareDocuments().takeLast());
    } else if (!m_document) {
        m_document = std::make_unique<QTextDocument>();
        setUp(*m_document);
    }
    return *m_document;
}

void MarkdownRunDocument::settle(MarkdownInline content) {
    m_settled = std::move(content);
    scheduleRelease();
}

void MarkdownRunDocument::unsettle() {
    m_settled.reset();
    stopRelease();
}

void MarkdownRunDocument::scheduleRelease() {
    if (m_settled && m_document && !m_releaseTimer.isActive())
        m_releaseTimer.start(0, m_owner);
}

void MarkdownRunDocument::stopRelease() {
    m_releaseTimer.stop();
}

bool MarkdownRunDocument::release() {
    stopRelease();
    if (!m_settled || !m_document)
        return false;
    m_releasedWidth = m_document->textWidth();
    giveBack(std::move(m_document));
    return true;
}

void MarkdownRunDocument::reset() {
    stopRelease();
    giveBack(std::move(m_document));
    m_settled.reset();
    m_releasedWidth = -1;
    m_print = TextPrint();
    m_runs.clear();
    m_last = QChar();
    m_built = false;
}

bool MarkdownRunDocument::isBuiltFrom(const MarkdownInline& content) const {
    return m_built && content.runs == m_runs && m_print.matches(content.text);
}

// A text that ends inside a CR LF pair or a surrogate pair is built again,
// since its last character reads differently once the rest arrives.
bool MarkdownRunDocument::extends(const MarkdownInline& next, TextPrint* grown) const {
    const qsizetype size = m_print.size();
    if (!m_built || size == 0 || next.text.size() <= size)
        return false;
    if (m_last == u'\r' || m_last.isHighSurrogate())
        return false;
    // The new runs cut at the old end must be the old runs.
    qsizetype matched = 0;
    for (const auto& run : next.runs) {
        if (run.start >= size)
            break;
        if (matched >= m_runs.size())
            return false;
        const auto& old = m_runs[matched++];
        const int length = int(std::min<qsizetype>(run.length, size - run.start));
        if (old.start != run.start || old.length != length || old.format != run.format)
            return false;
    }
    return matched == m_runs.size() && m_print.isGrownInto(next.text, grown);
}

void MarkdownRunDocument::remember(const MarkdownInline& content, const TextPrint& print) {
    m_print = print;
    m_runs = content.runs;
    m_last = content.text.isEmpty() ? QChar() : content.text.back();
}
