/*
 * Draws one message part by picking a widget for its kind and keeping it as the row's single
 * content. Each change of fields goes through render(), which first tries to update the content
 * already shown and otherwise builds a new one and hands it to place(). Tool parts take a further
 * step through renderTool(), which settles on a pill or a card. The content pointer and the
 * `Shown` value must change together, since the next render reads both to decide what can be kept.
 * A new card may also get a short entry animation, run as a graphics effect on the whole row.
 */
#include "chat/tools/views/AssistantPartRow.h"

#include "chat/MessageImages.h"
#include "chat/tools/views/AssistantPillRow.h"
#include "chat/tools/views/AssistantTextBubble.h"
#include "chat/tools/views/ToolCardPill.h"
#include "chat/tools/views/ToolCardRegistry.h"
#include "chat/views/ReasoningDisclosure.h"
#include "ui/Appearance.h"
#include "ui/BoltAvatar.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace AssistantPartDispatch;

namespace {

// An image of the part, at most 280 points high; a click reports its url.
// It comes through the app's message images, as the user's images do (a
// "file://" only from inside the image folder, an "r2://" key through the
// backend client, anything else the placeholder); without them only "data:"
// and folder files are read.
class PartImage : public QLabel {
public:
    // With `images`, the label asks for its picture at once and again whenever that url is
    // reported as loaded. Without it the one local read is final.
    PartImage(const QString& url, MessageImages* images, const QString& folder,
              std::function<void(const QString&)> onTap, QWidget* parent)
        : QLabel(parent)
        , m_url(url)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        if (images) {
            // The signal reports loads for other urls too, hence the comparison. Since `images` is
            // the sender, the captured pointer is used only while that object is alive.
            connect(images, &MessageImages::loaded, this, [this, images](const QString& reference) {
                if (reference == m_url)
                    present(images->image(m_url));
            });
            present(images->image(url));
        } else {
            present(MessageImages::localImage(url, folder));
        }
    }

    const QString& url() const { return m_url; }
    bool hasImage() const { return m_hasImage; }

protected:
    // Acts on release, and only inside the label, so dragging off the image before letting go
    // cancels the click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onTap)
            m_onTap(m_url);
    }

private:
    // Sizes the label to the picture, scaling down only: 1000 by 560 becomes 500 by 280, while one
    // 200 high keeps its size. A missing or null image gives a fixed box of 120 by 90, which still
    // takes clicks.
    void present(std::optional<QImage> image) {
        m_hasImage = image && !image->isNull();
        if (!m_hasImage) {
            setFixedSize(120, 90);
            return;
        }
        QImage shown = *image;
        if (shown.height() > 280)
            shown = shown.scaledToHeight(280, Qt::SmoothTransformation);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setFixedSize(shown.size());
        setPixmap(QPixmap::fromImage(shown));
        updateGeometry();
    }

    QString m_url;
    std::function<void(const QString&)> m_onTap;
    bool m_hasImage = false;
};

// The disclosure has to stay a direct child of the returned row, because render() looks for it
// among direct children only.
QWidget* reasoningRow(const UIMessage::ReasoningPart& part, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addSpacing(32);
    layout->addWidget(new ReasoningDisclosure({part.text, part.isStreaming}, row), 1, Qt::AlignTop);
    layout->addSpacing(32);
    return row;
}

QWidget* imageRow(const QString& url, const AssistantPartRow::Fields& fields,
                  std::function<void(const QString&)> onTap, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(makeAssistantRowAvatar(row), 0, Qt::AlignTop);
    auto* image = new PartImage(url, fields.images, fields.imageFolder, std::move(onTap), row);
    // render() finds the image again by this name. PartImage has no Q_OBJECT, so a search by type
    // alone would match any QLabel in the row.
    image->setObjectName(QStringLiteral("partImage"));
    layout->addWidget(image, 0, Qt::AlignTop);
    layout->addStretch(1);
    layout->addSpacing(32);
    return row;
}

// A card's entry: its opacity and, around its centre, its scale from 0.96
// to 1 as the entry runs.
class CardEntryEffect : public QGraphicsOpacityEffect {
public:
    using QGraphicsOpacityEffect::QGraphicsOpacityEffect;

    static constexpr qreal startScale = 0.96;

    // Takes 0 to 1 and drives both values: 0.5 gives half opacity and a scale of 0.98. The scale
    // is stored first because setOpacity() is what asks for the redraw.
    void setProgress(qreal progress) {
        m_scale = startScale + (1 - startScale) * progress;
        setOpacity(progress);
    }
    qreal scale() const { return m_scale; }

protected:
    // Moving the origin to the centre and back keeps the centre fixed while scaling. With a centre
    // at x = 100 and a scale of 0.96, the edge at x = 0 is drawn at x = 4.
    void draw(QPainter* painter) override {
        const QPointF centre = boundingRect().center();
        painter->save();
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        QGraphicsOpacityEffect::draw(painter);
        painter->restore();
    }

private:
    qreal m_scale = startScale;
};

// Shared by all rows and raised on each render(), including one that ends up keeping the content
// as it was.
quint64 renders = 0;

// Returns a pill without a parent, so the caller has to adopt or delete it. renderTool() does
// both: it deletes the one it only measures and gives the other to a pill row.
ToolCardPill* pillFor(const ToolDecision& decision) {
    switch (decision.view) {
    case ToolView::pendingPill: {
        auto* pill = new ToolCardPill(AssistantPartRow::tr("Working\u2026"));
        pill->setAccessibleName(AssistantPartRow::tr("Working\u2026"));
        return pill;
    }
    case ToolView::errorPill: {
        auto* pill = new ToolCardPill(decision.text);
        pill->setAccessibleName(AssistantPartRow::tr("Tool call failed: %1").arg(decision.text));
        return pill;
    }
    case ToolView::placeholderPill: {
        auto* pill = new ToolCardPill(QStringLiteral("\u21BB ") + decision.text);
        pill->setAccessibleName(
            AssistantPartRow::tr("%1 result \u2014 rendering coming soon.").arg(decision.text));
        return pill;
    }
    // Refusals and captions need no wording of their own, so the decision's text serves as label
    // and accessible name. renderTool() handles cards itself and never asks for a pill with that
    // view.
    case ToolView::refusalPill:
    case ToolView::captionPill:
    case ToolView::card:
        break;
    }
    auto* pill = new ToolCardPill(decision.text);
    pill->setAccessibleName(decision.text);
    return pill;
}

} // namespace

// Data urls pass on their prefix alone. Local files are compared by canonical path, with links and
// ".." resolved on both sides, so a link inside the folder that leads elsewhere is refused.
bool isShowableImageUrl(const QString& url, const QString& imageFolder) {
    if (url.startsWith(QLatin1String("data:image/")))
        return true;
    const QUrl parsed(url);
    if (!parsed.isLocalFile() || imageFolder.isEmpty())
        return false;
    const QString folder = QFileInfo(imageFolder).canonicalFilePath();
    const QString file = QFileInfo(parsed.toLocalFile()).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so a missing file or folder
    // ends here.
    if (folder.isEmpty() || file.isEmpty())
        return false;
    // The added slash keeps the match to whole folder names: with "/a/img" as the folder,
    // "/a/img2/x.png" does not pass.
    return file.startsWith(folder + QLatin1Char('/'));
}

// The layout has to exist before render(), as place() adds the content to it.
AssistantPartRow::AssistantPartRow(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    // A streamed text grows at its foot: only the new part is drawn.
    setAttribute(Qt::WA_StaticContents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    render();
}

void AssistantPartRow::setFields(const Fields& fields) {
    m_fields = fields;
    render();
}

// Empty unless a pill is on screen. The text is read from the pill itself and so includes any sign
// pillFor() put before it.
QString AssistantPartRow::pillText() const {
    if (m_shown != Shown::pill || !m_content)
        return {};
    const auto* row = qobject_cast<AssistantPillRow*>(m_content);
    const auto* pill = row ? qobject_cast<ToolCardPill*>(row->view()) : nullptr;
    return pill ? pill->text() : QString();
}

quint64 AssistantPartRow::renderCount() {
    return renders;
}

// Keeps the current content where `m_shown` and the widget's type both fit the new part, and
// replaces it through place() otherwise. For a text part this uses up the text in `m_fields`, so
// it must follow a fresh setFields(): a second run would find an empty text and remove the bubble.
void AssistantPartRow::render() {
    ++renders;
    using Kind = UIMessage::Part::Kind;
    const UIMessage::Part& part = m_fields.part;
    // Cleared first so that a row changing from a tool part to another kind does not go on
    // reporting the old decision.
    m_decision = {};
    switch (part.kind()) {
    case Kind::text: {
        const QString& text = part.asText()->text;
        if (text.isEmpty()) {
            place(nullptr, Shown::nothing);
        } else if (auto* bubble = qobject_cast<AssistantTextBubble*>(m_content);
                   bubble && m_shown == Shown::text) {
            bubble->setText(text, m_fields.checkedText);
        } else {
            place(new AssistantTextBubble(text, m_fields.checkedText), Shown::text);
        }
        // The bubble keeps what it drew; the text stays the chat store's
        // alone, so that a streamed answer grows there in place.
        m_fields.part.asText()->text = QString();
        // These findings describe the text just dropped, so they go with it.
        m_fields.checkedText.reset();
        return;
    }
    case Kind::reasoning: {
        // The disclosure is kept, so the user's choice to open or close it
        // survives the part growing.
        auto* disclosure =
            m_shown == Shown::reasoning && m_content
                ? m_content->findChild<ReasoningDisclosure*>(QString(), Qt::FindDirectChildrenOnly)
                : nullptr;
        if (disclosure)
            disclosure->setFields({part.asReasoning()->text, part.asReasoning()->isStreaming});
        else
            place(reasoningRow(*part.asReasoning(), this), Shown::reasoning);
        return;
    }
    case Kind::file:
        // The prefix test is case-sensitive, as the media type is sent.
        if (part.asFile()->mediaType.startsWith(QLatin1String("image/"))) {
            // The same image stays as it is while the message re-renders.
            if (m_shown == Shown::image && m_content) {
                // The url alone decides whether the image is kept; a different one builds a new
                // row, which starts its own request.
                const auto* shown = m_content->findChild<PartImage*>(QStringLiteral("partImage"));
                if (shown && shown->url() == part.asFile()->url)
                    return;
            }
            place(imageRow(
                      part.asFile()->url, m_fields,
                      [this](const QString& url) { emit imageTapped(url); }, this),
                  Shown::image);
        } else
            place(nullptr, Shown::nothing);
        return;
    case Kind::tool:
        renderTool(*part.asTool());
        return;
    // A reply reference draws nothing here and clears whatever the row showed.
    case Kind::replyTo:
        break;
    }
    place(nullptr, Shown::nothing);
}

// Asks decide() what to show, passing it a test for whether the registry knows a tool name. Every
// view but the card becomes a pill. For a card, an update in place is tried before a new one is
// made.
void AssistantPartRow::renderTool(const UIMessage::ToolPart& part) {
    m_decision =
        decide(part, [](const QString& name) { return ToolCardRegistry::entry(name) != nullptr; });
    if (m_decision.view != ToolView::card) {
        auto* row = qobject_cast<AssistantPillRow*>(m_content);
        auto* pill = row ? qobject_cast<ToolCardPill*>(row->view()) : nullptr;
        // The wanted text comes from a throwaway pill, so pillFor() stays the one place that words
        // it. If the pill on screen already reads the same, it is left alone and the row does not
        // rebuild.
        const QString text = [&] {
            std::unique_ptr<ToolCardPill> probe(pillFor(m_decision));
            return probe->text();
        }();
        if (pill && m_shown == Shown::pill && pill->text() == text)
            return;
        place(new AssistantPillRow(pillFor(m_decision)), Shown::pill);
        return;
    }
    // Starts from the shared card context and lays this row's own values and the call's id over
    // it, so whatever `cards` held in those members is replaced.
    ToolCardContext context = m_fields.cards;
    context.dayState = m_fields.dayState;
    context.callId = part.callId;
    context.cardActions = m_fields.cardActions;
    context.isCommitDisabled = m_fields.isCommitDisabled;
    context.inFlight = m_fields.inFlight;
    context.errorAtSettle = m_fields.errorAtSettle;
    const ToolCardRegistry::Entry* entry = ToolCardRegistry::entry(part.name);
    // In-place update needs the same tool as well as a live card, because the entry's update() is
    // handed a widget its own make() built. If it returns false, a new card is made below.
    if (m_shown == Shown::card && m_cardWidget && m_cardTool == part.name &&
        entry->update(m_cardWidget, part, context))
        return;
    QWidget* card = entry->make(part, context);
    // When no card can be made, the caption stands in as a pill. The decision still says card
    // then, so shown() is what tells what is on screen.
    if (!card) {
        place(new AssistantPillRow(new ToolCardPill(m_decision.row->caption)), Shown::pill);
        return;
    }
    // Has to be read before place(), which overwrites `m_shown`.
    const bool replacesPill = m_shown == Shown::pill;
    place(card, Shown::card);
    m_cardWidget = card;
    m_cardTool = part.name;
    // The entry runs when a card takes over from a pill or the row is not visible yet. In a
    // visible row, a card that replaces another card appears at once.
    if (replacesPill || !isVisible())
        fadeIn();
}

// Takes ownership of `widget`, which may be null to leave the row empty. The old content is
// deleted immediately, so the layout holds at most one widget and the new one must not be a child
// of the old. Leaving the card state also forgets the card's tool, so a later card starts from
// make().
void AssistantPartRow::place(QWidget* widget, Shown shown) {
    delete m_content.data();
    m_content = widget;
    m_shown = shown;
    if (shown != Shown::card) {
        m_cardWidget = nullptr;
        m_cardTool.clear();
    }
    // setParent() leaves a widget hidden, so it has to be shown explicitly.
    if (widget) {
        widget->setParent(this);
        static_cast<QVBoxLayout*>(layout())->addWidget(widget);
        widget->show();
    }
    updateGeometry();
}

// A card comes in fading from nothing and growing from 0.96; none under
// reduce motion.
void AssistantPartRow::fadeIn() {
    // Returning before any effect is installed leaves the card at full size and opacity.
    if (Appearance::current().reduceMotion() || !m_content)
        return;
    // Set to 0 before it is installed, so the card is not painted in full for a frame.
    // setGraphicsEffect() takes ownership and deletes an earlier effect.
    auto* effect = new CardEntryEffect(this);
    effect->setProgress(0);
    setGraphicsEffect(effect);
    // An entry still running has to go before the new one starts: its finished signal would
    // otherwise remove the new effect halfway.
    delete m_entry;
    m_entry = new QVariantAnimation(this);
    m_entry->setStartValue(0.0);
    m_entry->setEndValue(1.0);
    m_entry->setDuration(250);
    m_entry->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_entry, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& value) { effect->setProgress(value.toReal()); });
    // Removing the effect deletes it and lets the row paint directly again. The stopped animation
    // stays in `m_entry` until the next entry or the row's end.
    connect(m_entry, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    m_entry->start();
}
