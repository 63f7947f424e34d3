/*
 * Builds two screens of a funnel: a question with two bullet lists and two answers, and a farewell
 * with one way back. The question screen puts its lists into the scroll area that
 * FunnelScrollScreen provides and its answers into that screen's bar, so the answers do not scroll
 * with the text. The list texts travel in English inside Fields and are translated while the
 * constructor builds the labels. Neither screen decides what comes next: clicks leave as signals
 * for the screen's owner to act on.
 */
#include "onboarding/views/QualifierView.h"

#include "onboarding/views/FunnelText.h"
#include "onboarding/views/OnboardingPrimaryButton.h"
#include "ui/Appearance.h"
#include "ui/BoltAvatar.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A symbol of the bullet rows, 15-point bold in an 18-point-wide frame,
// aligned with the first line of its text.
class BulletSymbol : public QWidget {
public:
    BulletSymbol(QString symbol, ThemedColor tint, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_tint(tint) {
        // One line of the 17-point text sets the height, and the symbol is painted at the centre
        // of that box. As the row puts the box at the top, the symbol stays level with the first
        // line however far the text wraps. A new font for the row's text needs the same change
        // here.
        setFixedSize(18, QFontMetrics(PulseFont::regular17()).height());
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paintSymbol(painter, m_symbol, QRectF(rect()).center(), 15,
                                   m_tint.resolve());
    }

private:
    QString m_symbol;
    ThemedColor m_tint;
};

// One bullet: its symbol and its wrapping text, read as one element.
QWidget* bulletRow(const QString& symbol, const ThemedColor& tint, const QString& text,
                   QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("QualifierBullet"));
    row->setAccessibleName(text);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new BulletSymbol(symbol, tint, row), 0, Qt::AlignTop);
    // The label has stretch 1 and the symbol 0, so the spare width goes to the text. In a
    // bulletList the text starts 46 from the list's left edge: margin 16, symbol 18, spacing 12.
    layout->addWidget(
        funnelLabel(text, PulseFont::regular17(), PulseColor::PulseInk, Qt::AlignLeft, row), 1);
    return row;
}

// Keeps the order of `texts`. An empty list gives an empty widget, and the constructor still shows
// the heading above it.
QWidget* bulletList(const QStringList& texts, const QString& symbol, const ThemedColor& tint,
                    QWidget* parent) {
    auto* list = new QWidget(parent);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);
    for (const QString& text : texts)
        layout->addWidget(bulletRow(symbol, tint, text, list));
    return list;
}

// Carries the same side margins of 16 as bulletList, so headings and bullets share one left edge.
PulseLabel* heading(const QString& text, const ThemedColor& color, QWidget* parent) {
    PulseLabel* label = funnelLabel(text, PulseFont::bold22(), color, Qt::AlignLeft, parent);
    label->setContentsMargins(16, 0, 16, 0);
    return label;
}

} // namespace

// The list is built once, on the first call. Translated text stored here would stay in the
// language of that moment, so QT_TR_NOOP only marks the strings for extraction. Each English text
// is also its lookup key: after an edit, its old translations no longer match.
const QStringList& QualifierView::defaultIsMe() {
    // In English; the screen shows each through tr().
    static const QStringList list{
        QStringLiteral(QT_TR_NOOP("Want precision, not estimates")),
        QStringLiteral(QT_TR_NOOP("Use a kitchen scale")),
        QStringLiteral(QT_TR_NOOP("Read the labels on what they eat")),
        QStringLiteral(QT_TR_NOOP("Want to become the best version of themselves"))};
    return list;
}

const QStringList& QualifierView::defaultIsntMe() {
    static const QStringList list{QStringLiteral(QT_TR_NOOP("Accept errors and approximations")),
                                  QStringLiteral(QT_TR_NOOP("Want the AI to 'just estimate it'")),
                                  QStringLiteral(QT_TR_NOOP("Don't care what's in what they eat"))};
    return list;
}

QualifierView::QualifierView(Fields fields, QWidget* parent)
    : FunnelScrollScreen(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("QualifierView"));
    QWidget* content = scrollArea()->widget();
    QVBoxLayout* layout = column();
    layout->addSpacing(32);
    layout->addWidget(heading(tr("This app is for people who"), PulseColor::PulseInk, content));
    QStringList isMe;
    // The lookup uses this class's translation context. A text with no translation there comes
    // back unchanged, so a caller's own lists work too.
    for (const QString& text : m_fields.isMe)
        isMe.append(tr(qUtf8Printable(text)));
    QStringList isntMe;
    for (const QString& text : m_fields.isntMe)
        isntMe.append(tr(qUtf8Printable(text)));
    layout->addWidget(
        bulletList(isMe, QStringLiteral("checkmark"), PulseColor::PulseBlue, content));
    layout->addSpacing(20);
    layout->addWidget(heading(tr("This is not for people who"), PulseColor::PulseInkSoft, content));
    layout->addWidget(
        bulletList(isntMe, QStringLiteral("xmark"), PulseColor::PulseInkMute, content));
    layout->addSpacing(32);
    // Takes up the spare height below the lists, which keeps them at the top when the screen is
    // taller than its content.
    layout->addStretch(1);

    m_accept = new OnboardingPrimaryButton(tr("This is me"), m_fields.preHighlight, barWidget());
    bar()->addWidget(m_accept);
    auto* reject = new FunnelTextButton(tr("This isn't for me"), PulseFont::regular14(),
                                        PulseColor::PulseInkSoft, barWidget());
    reject->setMinimumHeight(44);
    // Lets the button grow to the width the bar gives it, so a tap beside the words counts as
    // well.
    reject->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    reject->setAccessibleDescription(tr("Exits the funnel"));
    m_reject = reject;
    bar()->addWidget(m_reject);

    // Clicks are passed on one for one and the buttons stay enabled, so a double tap emits twice.
    // Ignoring the second is up to the receiver.
    connect(m_accept, &QAbstractButton::clicked, this, &QualifierView::accepted);
    connect(m_reject, &QAbstractButton::clicked, this, &QualifierView::rejected);
}

QualifierGoodbyeView::QualifierGoodbyeView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("QualifierGoodbyeView"));
    Appearance::current().followColorScheme(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // This stretch and the one after the message share the spare height equally: with 200 to
    // spare, 100 goes above the avatar and 100 below the message. The button therefore ends up at
    // the bottom.
    layout->addStretch(1);
    auto* avatar = new BoltAvatar({64, 32, false}, this);
    auto* fade = new QGraphicsOpacityEffect(avatar);
    fade->setOpacity(0.6);
    // The avatar takes ownership of the effect and can hold just one; setting another would delete
    // this fade.
    avatar->setGraphicsEffect(fade);
    avatar->setAccessibleName(QString());
    layout->addWidget(avatar, 0, Qt::AlignHCenter);
    layout->addWidget(funnelLabel(tr("Thanks for trying us."), PulseFont::heavy30(),
                                  PulseColor::PulseInk, Qt::AlignCenter, this));
    PulseLabel* message =
        funnelLabel(tr("We're not for everyone, and that's the point. If you "
                       "change your mind, we'll be here."),
                    PulseFont::regular17(), PulseColor::PulseInkSoft, Qt::AlignCenter, this);
    message->setContentsMargins(24, 0, 24, 0);
    layout->addWidget(message);
    layout->addStretch(1);
    m_back = new OnboardingPrimaryButton(tr("Back to start"), false, this);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(24, 0, 24, 0);
    buttonRow->addWidget(m_back);
    layout->addLayout(buttonRow);
    layout->addSpacing(32);
    connect(m_back, &QAbstractButton::clicked, this, &QualifierGoodbyeView::backToStartRequested);
}

void QualifierGoodbyeView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}
