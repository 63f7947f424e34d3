/*
 * Lays out a first screen as one narrow column and adapts it to the width of its window. The
 * constructor builds the compact arrangement; updateSizeClass, run on every resize and show,
 * switches between that and the regular one by changing a spacer, the outer stretches and the
 * column's size policy together. After a resize, fitHeadline also picks the largest headline size
 * at which no single word is wider than the label. The two buttons only forward their clicks as
 * signals.
 */
#include "onboarding/views/WelcomeView.h"

#include "onboarding/views/FunnelText.h"
#include "onboarding/views/OnboardingPrimaryButton.h"
#include "ui/Appearance.h"
#include "ui/FunnelColumnModifier.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/ShadowStyle.h"

#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Has to match the size of PulseFont::heavy30, which the headline starts with, because fitHeadline
// builds its fonts from this number.
constexpr qreal headlineSize = 30;
constexpr qreal headlineMinimumScale = 0.85;

// The brand mark: the project's mark at 160 × 160 with an accent glow.
class BrandMark : public QWidget {
public:
    explicit BrandMark(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(160, 160);
        setAccessibleName(QStringLiteral("Kolvane"));
        ShadowStyle{ThemedColor(PulseColor::PulseBlue, 0.25), 24, QPointF(0, 0)}.apply(this);
        // The callback applies the glow again when the colour scheme changes. Its colour, radius
        // and offset must equal those of the call above, or the mark would look different after
        // the first change.
        Appearance::current().followColorScheme(this, [this] {
            ShadowStyle{ThemedColor(PulseColor::PulseBlue, 0.25), 24, QPointF(0, 0)}.apply(this);
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFunnelImage(painter, QStringLiteral("BrandMark"), QRectF(rect()), false);
    }
};

} // namespace

WelcomeView::WelcomeView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("WelcomeView"));
    Appearance::current().followColorScheme(this);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    m_columnLayout = column;
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    column->addSpacing(32);
    column->addWidget(new BrandMark(inner), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* wordMark = new PulseLabel(QStringLiteral("KOLVANE"), inner);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(wordMark);
    wordMark->setAlignment(Qt::AlignCenter);
    wordMark->setAccessibleName(QString());
    // Lets mouse events pass through the word mark to the widget beneath it.
    wordMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(wordMark);
    column->addSpacing(14);
    m_headline =
        funnelLabel(tr("Hit your macros within 5g.") + QLatin1Char('\n') + tr("No meal prep."),
                    PulseFont::heavy30(), PulseColor::PulseInk, Qt::AlignCenter, inner);
    column->addWidget(m_headline);
    column->addSpacing(14);
    column->addWidget(funnelLabel(tr("Kolvane handles the math. You handle the eating."),
                                  PulseFont::regular17(), PulseColor::PulseInkSoft, Qt::AlignCenter,
                                  inner));
    // The layout owns this spacer; the pointer is kept so that updateSizeClass can change it
    // later. It starts as expanding, which is the compact form and agrees with m_regular being
    // false.
    m_actionsGap = new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Expanding);
    column->addItem(m_actionsGap);
    m_continue = new OnboardingPrimaryButton(tr("Try the planner \u2192"), false, inner);
    column->addWidget(m_continue);
    column->addSpacing(14);
    m_signIn = new FunnelTextButton(tr("Already have an account? Sign in"), PulseFont::regular14(),
                                    PulseColor::PulseBlue, inner);
    m_signIn->setAccessibleName(tr("Already have an account, sign in"));
    column->addWidget(m_signIn, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    m_column = FunnelColumnModifier::apply(inner, 420, this);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    // The stretches 0, 1, 0 are the compact arrangement, where the column gets the whole height.
    // updateSizeClass addresses these three items by index, so an item inserted before or between
    // them would shift its settings.
    m_outer->addStretch(0);
    m_outer->addWidget(m_column, 1);
    m_outer->addStretch(0);

    connect(m_continue, &QAbstractButton::clicked, this, &WelcomeView::continueRequested);
    connect(m_signIn, &QAbstractButton::clicked, this, &WelcomeView::signInRequested);
}

void WelcomeView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}

void WelcomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateSizeClass();
    fitHeadline();
}

// The window may have changed since the last resize, for instance after a new parent was set, so
// the size class is checked again here.
void WelcomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateSizeClass();
}

// Uses the width of the whole window, so a view placed in a narrow part of a wide window still
// counts as regular. For a top-level view, window() is the view itself and its own width is used.
void WelcomeView::updateSizeClass() {
    const QWidget* host = window();
    const int width = host && host != this ? host->width() : this->width();
    const bool regular =
        FunnelColumnModifier::sizeClassForWidth(width) == UserInterfaceSizeClass::regular;
    if (regular == m_regular && m_outer->stretch(1) != 0)
        return;
    m_regular = regular;
    // Regular: a fixed gap above the actions and the column centred at its
    // natural height. Compact: the actions go to the bottom.
    m_actionsGap->changeSize(0, 24, QSizePolicy::Minimum,
                             regular ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    // Regular gives 1, 0, 1: in a view 900 high, a column with a natural height of 600 gets 150
    // above and 150 below. Compact gives 0, 1, 0, and the expanding gap inside the column then
    // moves the actions down.
    m_outer->setStretch(0, regular ? 1 : 0);
    m_outer->setStretch(1, regular ? 0 : 1);
    m_outer->setStretch(2, regular ? 1 : 0);
    m_column->setSizePolicy(QSizePolicy::Preferred,
                            regular ? QSizePolicy::Preferred : QSizePolicy::Expanding);
    // A spacer's changeSize takes effect only once its layout is invalidated, so the inner layout
    // needs this as well as the outer one.
    m_columnLayout->invalidate();
    m_outer->invalidate();
}

void WelcomeView::fitHeadline() {
    // Each line wraps within itself; a single word too wide for the column
    // shrinks the text, never below 85 % of its size.
    const int available = m_headline->width();
    if (available <= 0)
        return;
    QFont font = PulseFont::heavy30();
    // Tries 1.0, 0.95, 0.90 and 0.85, that is 30 down to 25.5 points. The 0.001 absorbs the
    // rounding error of repeated subtraction, which could otherwise skip the last step. If no size
    // fits, the font of the last try is kept.
    for (qreal scale = 1.0; scale >= headlineMinimumScale - 0.001; scale -= 0.05) {
        font = PulseFont::makeSystem(headlineSize * scale, PulseFont::heavy);
        const QFontMetrics metrics(font);
        int widest = 0;
        // Splitting at white space also separates the two sentences at their line break. If the
        // widest word measures 320 at full size and 300 is available, 0.95 gives about 304 and
        // fails, and 0.90 gives about 288 and is taken.
        for (const QString& word : m_headline->text().split(
                 QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
        if (widest <= available)
            break;
    }
    // Leaves the label alone when the size has not changed, so an ordinary resize does not cause
    // another layout pass.
    if (font != m_headline->font())
        m_headline->setFont(font);
}
