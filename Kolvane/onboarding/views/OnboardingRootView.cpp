/*
 * Shows one screen for the model's current step and replaces it when the model reports
 * stepChanged. Screens never switch themselves: their signals run actions on the model, the model
 * changes its step, and showStep() builds the next screen. An animated change leaves the new
 * screen as a live widget and the old one only as a picture in the layer above it. A single
 * animation serves all changes, so a running one is brought to its end before the next begins.
 */
#include "onboarding/views/OnboardingRootView.h"

#include "onboarding/views/DemoView.h"
#include "onboarding/views/NotificationsRationaleView.h"
#include "onboarding/views/QualifierView.h"
#include "onboarding/views/WeLivedThisView.h"
#include "onboarding/views/WelcomeView.h"
#include "ui/Appearance.h"
#include "ui/PulsePalette.h"

#include <QPainter>
#include <QShowEvent>
#include <QVariantAnimation>

// Drawn over the funnel during a step change: the old screen's picture
// sliding out and fading, and the background over the new screen fading
// away, so the new screen fades in as it slides. Takes no input.
class TransitionLayer : public QWidget {
public:
    explicit TransitionLayer(QWidget* parent)
        : QWidget(parent) {
        // The layer covers the whole view, so without this it would swallow clicks meant for the
        // new screen beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    QPixmap old;
    QPoint oldOffset;   // where the old picture is drawn now
    QRect cover;        // where the new screen is now
    qreal progress = 1; // 0 at the start, 1 at the end

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor bg = PulsePalette::color(PulseColor::PulseBg);
        bg.setAlphaF(std::clamp(1.0 - progress, 0.0, 1.0));
        // The cover goes first and the old picture over it; the other way round, the cover would
        // hide the picture wherever they overlap.
        painter.fillRect(cover, bg);
        if (!old.isNull()) {
            painter.setOpacity(std::clamp(1.0 - progress, 0.0, 1.0));
            painter.drawPixmap(oldOffset, old);
        }
    }
};

OnboardingRootView::OnboardingRootView(std::unique_ptr<OnboardingRootModel> model,
                                       SignInFactory makeSignIn, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_makeSignIn(std::move(makeSignIn)) {
    setObjectName(QStringLiteral("OnboardingRootView"));
    Appearance::current().followColorScheme(this);
    // The layer and the animation must exist before showStep() runs below, since it uses both.
    // That first screen appears without a transition, and later steps animate only while the view
    // is visible.
    m_layer = new TransitionLayer(this);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(transitionMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_model.get(), &OnboardingRootModel::stepChanged, this,
            [this] { showStep(isVisible()); });
    showStep(false);
}

OnboardingRootView::~OnboardingRootView() = default;

bool OnboardingRootView::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void OnboardingRootView::settle() {
    // Jumping to the end emits the last value and finished(), so the handlers put the screen in
    // place and hide the layer before this returns. Calling stop() would not emit finished() and
    // would leave the change half done.
    if (isAnimating())
        m_animation->setCurrentTime(m_animation->duration());
}

void OnboardingRootView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}

void OnboardingRootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The running slide works with the width it started with, so it has to end before the new size
    // is applied.
    settle();
    if (m_screen)
        m_screen->setGeometry(rect());
    m_layer->setGeometry(rect());
}

void OnboardingRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as when a minimised window is
    // restored, and are not reported to the model as a new showing.
    if (event->spontaneous())
        return;
    m_model->shown();
}

// Wraps an action so that it runs only while the funnel is still on the step it was made for. A
// replaced screen lives on until the next event loop turn and may still emit. If Continue fires
// twice, the first call advances and the second finds another step and does nothing, so no screen
// is skipped. The view is tested first because it owns the model that is asked for the step.
std::function<void()> OnboardingRootView::forStep(OnboardingStep step,
                                                  std::function<void()> action) {
    QPointer<OnboardingRootView> self(this);
    return [self, step, action = std::move(action)] {
        if (self && self->m_model->step() == step)
            action();
    };
}

// Each screen is created as a child of this view and wired through forStep(), except the sign-in
// screen, which comes from the factory with only the parent passed to it.
QWidget* OnboardingRootView::makeScreen(OnboardingStep step) {
    OnboardingRootModel* funnel = m_model.get();
    auto advance = forStep(step, [funnel] { funnel->advance(); });
    switch (step) {
    case OnboardingStep::welcome: {
        auto* welcome = new WelcomeView(this);
        connect(welcome, &WelcomeView::continueRequested, this, advance);
        connect(welcome, &WelcomeView::signInRequested, this,
                forStep(step, [funnel] { funnel->goTo(OnboardingStep::signIn); }));
        return welcome;
    }
    case OnboardingStep::demo:
        return new DemoView(
            m_model->makeDemo({advance, advance,
                               forStep(step, [funnel] { funnel->goTo(OnboardingStep::signIn); })}),
            this);
    case OnboardingStep::weLivedThis: {
        auto* story = new WeLivedThisView({{}, WeLivedThisView::founderStory()}, this);
        connect(story, &WeLivedThisView::continueRequested, this, advance);
        connect(story, &WeLivedThisView::seen, this,
                forStep(step, [funnel] { funnel->markWeLivedThisSeen(); }));
        return story;
    }
    case OnboardingStep::qualifier: {
        // The seen flag is read once, when the screen is built, so it has to be marked during the
        // story step to count here.
        auto* qualifier =
            new QualifierView({funnel->weLivedThisSeen(), QualifierView::defaultIsMe(),
                               QualifierView::defaultIsntMe()},
                              this);
        connect(qualifier, &QualifierView::accepted, this, advance);
        connect(qualifier, &QualifierView::rejected, this,
                forStep(step, [funnel] { funnel->rejectQualifier(); }));
        return qualifier;
    }
    case OnboardingStep::qualifierRejected: {
        auto* goodbye = new QualifierGoodbyeView(this);
        connect(goodbye, &QualifierGoodbyeView::backToStartRequested, this,
                forStep(step, [funnel] { funnel->resetToWelcome(); }));
        return goodbye;
    }
    case OnboardingStep::signIn:
        // Without a factory this step falls through to the empty widget at the end.
        if (m_makeSignIn)
            return m_makeSignIn(this);
        break;
    case OnboardingStep::notificationsRationale:
        return new NotificationsRationaleView(
            m_model->makeNotificationsRationale(forStep(step, [funnel] { funnel->finish(); })),
            this);
    case OnboardingStep::finished:
        break;
    }
    // Stands in where a step has no screen of its own, so that showStep() still has a widget to
    // size and show.
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("FunnelFinished"));
    return empty;
}

void OnboardingRootView::showStep(bool animated) {
    const OnboardingStep step = m_model->step();
    // A repeated signal for the step already on screen must not rebuild it, as that would lose
    // what the user has entered or scrolled to.
    if (m_hasScreen && step == m_screenStep && m_screen)
        return;
    // The old screen may still be sliding in; ending that first also releases the previous picture
    // and frees the shared animation.
    settle();
    QWidget* old = m_screen;
    QPixmap picture;
    // The picture has to be taken before the old screen is hidden and scheduled for deletion. If
    // none is taken, the change below happens at once.
    if (old && animated && width() > 0)
        picture = old->grab();
    if (old) {
        old->hide();
        // Its own action may be running: it goes on the next turn.
        old->deleteLater();
    }
    m_screenStep = step;
    m_hasScreen = true;
    m_screen = makeScreen(step);
    m_screen->setGeometry(rect());
    m_screen->show();
    // The screen just created is the topmost child, so the layer has to be lifted above it again.
    m_layer->raise();
    if (!animated || picture.isNull()) {
        m_layer->hide();
        return;
    }
    const bool forward = m_model->isMovingForward();
    const bool slide = !Appearance::current().reduceMotion();
    const int w = width();
    m_layer->old = picture;
    m_layer->setGeometry(rect());
    m_layer->show();
    QPointer<QWidget> screen = m_screen;
    // Handlers from the previous change hold its screen and direction. If they stayed connected,
    // each step would add another pair working against the new one.
    m_animation->disconnect(this);
    auto place = [this, screen, forward, slide, w](qreal progress) {
        // With a width of 400 and progress 0.25 going forward, the new screen is at x = 300 and
        // the old picture at -100, so its right edge meets the new screen's left edge. Going back,
        // they are at -300 and 100. With reduced motion both stay at 0 and only the fade remains.
        const int travel = slide ? qRound(w * (1.0 - progress)) : 0;
        const int oldTravel = slide ? qRound(w * progress) : 0;
        const QPoint newPos(forward ? travel : -travel, 0);
        if (screen)
            screen->move(newPos);
        // The cover moves with the new screen, so the fade stays exactly over it.
        m_layer->cover = QRect(newPos, size());
        m_layer->oldOffset = QPoint(forward ? -oldTravel : oldTravel, 0);
        m_layer->progress = progress;
        m_layer->update();
    };
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [place](const QVariant& value) { place(value.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this, screen] {
        m_layer->hide();
        // Frees the picture, which is as large as the view, instead of keeping it until the next
        // change.
        m_layer->old = QPixmap();
        if (screen)
            screen->move(0, 0);
    });
    place(0);
    m_animation->start();
}
