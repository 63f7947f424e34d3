/*
 * Builds a scrolling story screen from top to bottom: headline, three portraits, the founder's
 * text and, if there are any, testimonial cards, with one button in the bar outside the scrolled
 * content. The small widgets above the constructor paint themselves and pick their colours at
 * paint time. Pictures go through paintFunnelImage, whose result decides whether a drawn
 * substitute is needed. The content is fixed at construction from Fields; after that the screen
 * only reports, through one signal for the button and one for being shown.
 */
#include "onboarding/views/WeLivedThisView.h"

#include "onboarding/PainBeat.h"
#include "onboarding/views/FunnelText.h"
#include "onboarding/views/OnboardingPrimaryButton.h"
#include "ui/Appearance.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// One portrait of the strip: 3 by 4, rounded, outlined; a pale accent tile
// when its image is missing.
class StagePhoto : public QWidget {
public:
    StagePhoto(QString imageName, QWidget* parent)
        : QWidget(parent)
        , m_imageName(std::move(imageName)) {
        setObjectName(QStringLiteral("StagePhoto"));
        // The width may grow and may shrink down to the minimum of 30, while the height comes from
        // heightForWidth. The three portraits can thus share a narrow window.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumWidth(30);
        Appearance::current().followColorScheme(this);
    }
    // Makes the layout ask heightForWidth for the height. Without it the portrait would get its
    // height from sizeHint and lose its 3 by 4 shape at widths other than 120.
    bool hasHeightForWidth() const override { return true; }
    // Width over height is 0.75, so a width of 120 gives 160, the same pair as sizeHint, and 106
    // gives 141 after rounding.
    int heightForWidth(int width) const override { return qRound(width / 0.75); }
    QSize sizeHint() const override { return {120, 160}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline is 1 wide and centred on the path. Moving the path in by half a unit keeps
        // the whole stroke inside the widget; on the bare rect its outer half would be cut off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 14, 14);
        // The rounded clip is meant for the picture alone. It is undone before the outline is
        // drawn, since the clip would remove the outer half of the stroke.
        painter.save();
        painter.setClipPath(shape);
        if (!paintFunnelImage(painter, m_imageName, box, true))
            painter.fillPath(shape, ThemedColor(PulseColor::PulseBlue, 0.12).resolve());
        painter.restore();
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }

private:
    QString m_imageName;
};

// A free function has no tr() of its own, so the captions borrow that of WeLivedThisView and are
// looked up in its context.
QWidget* transformationStrip(QWidget* parent) {
    struct Stage {
        int id;
        QString label;
        QString imageName;
    };
    const QList<Stage> stages{
        {0, WeLivedThisView::tr("Week 0"), QStringLiteral("founder-stage0")},
        {1, WeLivedThisView::tr("6 weeks"), QStringLiteral("founder-stage1")},
        {2, WeLivedThisView::tr("3 months"), QStringLiteral("founder-stage2")}};
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("TransformationStrip"));
    // Repeats the three captions in one string for screen readers. A change to the stages above
    // has to be made here too.
    strip->setAccessibleName(
        WeLivedThisView::tr("Founder's personal transformation, Week 0, 6 weeks, 3 months"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    for (const Stage& stage : stages) {
        auto* cell = new QWidget(strip);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(new StagePhoto(stage.imageName, cell));
        column->addWidget(funnelLabel(stage.label, PulseFont::regular14(), PulseColor::PulseInkSoft,
                                      Qt::AlignCenter, cell));
        // Equal stretch gives the cells equal widths: a strip 374 wide leaves 318 after the
        // margins (32) and gaps (24), so 106 each. Aligning at the top keeps the portraits level
        // even if one caption wraps to more lines.
        row->addWidget(cell, 1, Qt::AlignTop);
    }
    return strip;
}

// A testimonial's avatar: its image in a circle, or the first letter of the
// name on a pale accent circle.
class TestimonialAvatar : public QWidget {
public:
    // Keeps its own copy of the testimonial, because painting happens long after the constructor's
    // argument is gone.
    TestimonialAvatar(Testimonial testimonial, QWidget* parent)
        : QWidget(parent)
        , m_testimonial(std::move(testimonial)) {
        setFixedSize(48, 48);
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.setClipPath(circle);
        // The picture replaces the lettered circle completely, so a successful paint ends here.
        // Otherwise the code below draws the substitute inside the same circular clip.
        if (paintFunnelImage(painter, m_testimonial.imageName, QRectF(rect()), true))
            return;
        painter.fillPath(circle, ThemedColor(PulseColor::PulseBlue, 0.25).resolve());
        painter.setFont(PulseFont::heavy17());
        painter.setPen(PulsePalette::color(PulseColor::PulseInk));
        // An empty name yields an empty string, which leaves just the pale circle.
        painter.drawText(rect(), Qt::AlignCenter, m_testimonial.firstName.left(1));
    }

private:
    Testimonial m_testimonial;
};

class TestimonialCard : public QWidget {
public:
    TestimonialCard(const Testimonial& testimonial, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("TestimonialCard"));
        Appearance::current().followColorScheme(this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        row->addWidget(new TestimonialAvatar(testimonial, this), 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(4);
        text->addWidget(funnelLabel(testimonial.quote, PulseFont::regular17(), PulseColor::PulseInk,
                                    Qt::AlignLeft, this));
        text->addWidget(
            funnelLabel(WeLivedThisView::tr("%1, %2").arg(testimonial.firstName, testimonial.city),
                        PulseFont::regular14(), PulseColor::PulseInkSoft, Qt::AlignLeft, this));
        row->addLayout(text, 1);
        // Joins the card's texts into one name, in the form "quote, name, city".
        setAccessibleName(testimonial.quote + QStringLiteral(", ") + testimonial.firstName +
                          QStringLiteral(", ") + testimonial.city);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
        painter.setBrush(PulsePalette::color(PulseColor::PulseSurface));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(1);
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseLine));
    }
};

PulseLabel* eyebrow(const QString& text, QWidget* parent) {
    auto* label = new PulseLabel(text, parent);
    PulseEyebrow{PulseColor::PulseBlue}.apply(label);
    label->setContentsMargins(16, 0, 16, 0);
    return label;
}

} // namespace

const QString& WeLivedThisView::founderStory() {
    // The pieces join into one string with nothing between them, so each piece but the last must
    // end in a space.
    static const QString story = QStringLiteral(
        "I'm a father of three. I got in the best shape of my life by the book, with a scale, a "
        "food-tracking app, and meal prep. But the meal prep never survived real life. So I built "
        "my own system in a spreadsheet. Now I have ice cream with my kids, BBQ with friends, and "
        "eat out on a whim, and I still hit perfect macros in seconds, without disappearing for "
        "30 minutes to recalculate. I built Kolvane for people like me. People who want precision "
        "and peak performance, without giving up the cake.");
    return story;
}

WeLivedThisView::WeLivedThisView(Fields fields, QWidget* parent)
    : FunnelScrollScreen(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("WeLivedThisView"));
    QWidget* content = scrollArea()->widget();
    QVBoxLayout* layout = column();
    layout->addSpacing(32);
    layout->addWidget(eyebrow(tr("WHY WE BUILT THIS"), content));
    // The headline is the first entry of PainBeat::all(), so that list must not be empty: first()
    // requires an element. Its text is looked up in this class's translation context.
    PulseLabel* headline =
        funnelLabel(tr(qUtf8Printable(PainBeat::all().first().copy)), PulseFont::bold22(),
                    PulseColor::PulseInk, Qt::AlignLeft, content);
    headline->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(headline);
    layout->addWidget(transformationStrip(content));

    auto* founder = new QWidget(content);
    auto* founderColumn = new QVBoxLayout(founder);
    founderColumn->setContentsMargins(16, 0, 16, 0);
    founderColumn->setSpacing(12);
    founderColumn->addWidget(funnelLabel(m_fields.founderQuote, PulseFont::regular17(),
                                         PulseColor::PulseInk, Qt::AlignLeft, founder));
    founderColumn->addWidget(funnelLabel(founderFirstName + tr(", founder"), PulseFont::regular14(),
                                         PulseColor::PulseInkSoft, Qt::AlignLeft, founder));
    layout->addWidget(founder);

    // Decided once, here. Divider, heading and cards are added together or not at all, so an empty
    // list leaves no heading without cards.
    m_showsTestimonials = !m_fields.testimonials.isEmpty();
    if (m_showsTestimonials) {
        auto* divider = new QWidget(content);
        // The wrapper supplies the space around the line: 12 above, 1 for the line and 12 below
        // make 25 in height.
        auto* dividerLayout = new QVBoxLayout(divider);
        dividerLayout->setContentsMargins(16, 12, 16, 12);
        dividerLayout->addWidget(new Divider(divider));
        layout->addWidget(divider);
        layout->addWidget(eyebrow(tr("FROM REAL USERS"), content));
        auto* cards = new QWidget(content);
        auto* cardsColumn = new QVBoxLayout(cards);
        cardsColumn->setContentsMargins(16, 0, 16, 0);
        cardsColumn->setSpacing(12);
        for (const Testimonial& testimonial : m_fields.testimonials)
            cardsColumn->addWidget(new TestimonialCard(testimonial, cards));
        layout->addWidget(cards);
    }
    layout->addSpacing(32);
    // Pushes the content to the top when the screen is taller than the story.
    layout->addStretch(1);

    m_continue = new OnboardingPrimaryButton(tr("See if it's for you  \u2192"), false, barWidget());
    bar()->addWidget(m_continue);
    connect(m_continue, &QAbstractButton::clicked, this, &WeLivedThisView::continueRequested);
}

void WeLivedThisView::showEvent(QShowEvent* event) {
    FunnelScrollScreen::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored, and does not count as a new showing. Hiding the screen and showing it again
    // from code does emit again, so a receiver that wants a single count must keep track itself.
    if (!event->spontaneous())
        emit seen();
}
