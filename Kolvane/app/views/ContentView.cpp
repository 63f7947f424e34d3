#include "app/views/ContentView.h"

#include "app/ChatShellModel.h"
#include "app/state/AppStore.h"
#include "app/views/ChatShell.h"
#include "app/views/PlaceholderView.h"
#include "chat/ChatStreamingStore.h"
#include "day/CoachMarkStore.h"
#include "day/DayStateStore.h"
#include "shell/SheetRequests.h"
#include "shell/ShellScreens.h"
#include "ui/Appearance.h"
#include "ui/PulsePalette.h"

#include <QEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// The screen background, filling the window, while the session is read.
class Splash : public QWidget {
public:
    explicit Splash(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("Splash"));
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
    }
};

// The content that was shown, fading out over the new one.
class ContentFade : public QWidget {
public:
    explicit ContentFade(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("ContentFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    // What is faded: a picture of the content, or (for the splash, which
    // is one colour) that colour, with no picture to take.
    QPixmap picture;
    QColor colour;
    qreal opacity = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity);
        if (picture.isNull())
            painter.fillRect(rect(), colour);
        else
            painter.drawPixmap(0, 0, picture);
    }
};

} // namespace

QWidget* ContentView::makeSplash(QWidget* parent) {
    return new Splash(parent);
}

ContentView::ContentView(ContentModel& model, const ShellScreens& screens, Seams seams,
                         QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_screens(screens)
    , m_seams(std::move(seams)) {
    setObjectName(QStringLiteral("ContentView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_splash = new Splash(this);
    m_splash->installEventFilter(this);
    m_stack->addWidget(m_splash);
    connect(&model, &ContentModel::contentChanged, this, &ContentView::showContent);
    connect(&model, &ContentModel::scenePhaseChanged, this, [this](ApplicationState phase) {
        if (m_shellModel)
            m_shellModel->handleScenePhaseChange(phase);
    });
    showContent(model.content());
    // Only the shell presents sheets: a sheet asked for while no shell shows
    // (a tap in the onboarding's demo) is dropped, never left to open by
    // itself once the shell comes.
    if (AppStore* app = model.app()) {
        connect(app, &AppStore::sheetOpenChanged, this, [this, app](ShellSheet sheet) {
            if (!m_shell && app->isSheetOpen(sheet))
                SheetRequests(app).close(sheet);
        });
    }
    // The layers show themselves only for what no first screen has yet (a
    // recording, a weighing): they are made once that screen is up, on a
    // timer rather than a queued call, which building a screen through
    // would run.
    auto* overlaysLater = new QTimer(this);
    overlaysLater->setSingleShot(true);
    overlaysLater->setInterval(0);
    connect(overlaysLater, &QTimer::timeout, this, &ContentView::buildOverlays);
    overlaysLater->start();
}

void ContentView::buildOverlays() {
    if (m_overlaysBuilt)
        return;
    m_overlaysBuilt = true;
    for (const auto& make : m_seams.overlays) {
        if (QWidget* overlay = make ? make(this) : nullptr) {
            overlay->setGeometry(rect());
            overlay->raise();
            m_overlays.append(overlay);
        }
    }
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_fade)
        m_fade->setGeometry(rect());
    for (QWidget* overlay : std::as_const(m_overlays)) {
        overlay->setGeometry(rect());
        overlay->raise();
    }
}

ContentView::~ContentView() {
    tearDownShell(true);
}

ChatShell* ContentView::shell() const {
    return m_shell;
}

QWidget* ContentView::currentContent() const {
    return m_stack->currentWidget();
}

void ContentView::tearDownShell(bool now) {
    if (!m_shell || now) {
        delete m_shell.data();
        // The model and the stores go after the widgets that point at them.
        m_shellModel.reset();
        m_shellStores = {};
        return;
    }
    // A sign-out may come from a control inside the shell or from one of its
    // stores: the shell goes on the next turn of the event loop, and its
    // model and stores right after it.
    ChatShell* shell = m_shell;
    m_shell = nullptr;
    m_stack->removeWidget(shell);
    shell->hide();
    auto model = std::shared_ptr<ChatShellModel>(std::move(m_shellModel));
    auto stores = std::make_shared<ShellStores>(std::move(m_shellStores));
    m_shellStores = {};
    connect(shell, &QObject::destroyed, [model, stores]() mutable {
        model.reset();
        *stores = {};
    });
    shell->deleteLater();
}

bool ContentView::fadeOut(QWidget* shown) {
    if (!shown || !isVisible() || shown->size().isEmpty() || Appearance::current().reduceMotion())
        return false;
    if (!m_fade) {
        m_fade = new ContentFade(this);
        m_fadeAnimation = new QVariantAnimation(this);
        m_fadeAnimation->setDuration(fadeMs);
        m_fadeAnimation->setEasingCurve(QEasingCurve::OutCubic);
        m_fadeAnimation->setStartValue(1.0);
        m_fadeAnimation->setEndValue(0.0);
        // The animation advances on the animation clock's frames; the fade
        // ends when its time is up rather than on the first frame after.
        m_fadeEnd = new QTimer(this);
        m_fadeEnd->setSingleShot(true);
        m_fadeEnd->setTimerType(Qt::PreciseTimer);
        m_fadeEnd->setInterval(fadeMs);
        connect(m_fadeEnd, &QTimer::timeout, this, [this] {
            if (m_fadeAnimation->state() == QAbstractAnimation::Running)
                m_fadeAnimation->setCurrentTime(m_fadeAnimation->duration());
        });
        connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            auto* fade = static_cast<ContentFade*>(m_fade.data());
            fade->opacity = v.toReal();
            fade->update();
        });
        connect(m_fadeAnimation, &QVariantAnimation::finished, this, [this] {
            auto* fade = static_cast<ContentFade*>(m_fade.data());
            fade->hide();
            fade->picture = QPixmap();
            if (const ContentModel::Content content = m_model.content();
                content != ContentModel::Content::splash)
                emit contentRevealed(content);
        });
    }
    auto* fade = static_cast<ContentFade*>(m_fade.data());
    m_fadeAnimation->stop();
    fade->picture = shown == m_splash ? QPixmap() : shown->grab();
    fade->colour = PulsePalette::color(PulseColor::PulseBg);
    fade->opacity = 1;
    fade->setGeometry(rect());
    fade->show();
    fade->raise();
    return true;
}

void ContentView::showContent(ContentModel::Content content) {
    // The window's first frame is the splash, drawn before anything else is
    // built; what follows it is built right after that frame.
    if (content != ContentModel::Content::splash && m_stack->currentWidget() == m_splash &&
        !m_splashPainted && isVisible() && !window()->testAttribute(Qt::WA_DontShowOnScreen)) {
        m_contentAfterSplash = true;
        return;
    }
    m_contentAfterSplash = false;
    // The content being left cross-fades into the new one.
    bool fading = false;
    if (QWidget* shown = m_stack->currentWidget(); shown && shown->isVisible())
        fading = fadeOut(shown);
    QWidget* target = m_splash;
    if (content != ContentModel::Content::shell)
        tearDownShell();
    switch (content) {
    case ContentModel::Content::splash:
        break;
    case ContentModel::Content::onboarding:
        if (!m_onboarding) {
            m_onboarding = m_seams.onboardingRoot ? m_seams.onboardingRoot(this) : nullptr;
            if (!m_onboarding)
                m_onboarding = new PlaceholderView(QStringLiteral("OnboardingRootView"), this);
            m_stack->addWidget(m_onboarding);
        }
        target = m_onboarding;
        break;
    case ContentModel::Content::shell:
        if (!m_shell) {
            m_shellStores = m_seams.makeShellStores();
            m_shellModel = std::make_unique<ChatShellModel>(
                *m_model.auth(), *m_model.app(), *m_shellStores.chat, *m_shellStores.dayState);
            m_shellModel->setMentorSheet(m_shellStores.mentorSheet.get());
            m_shellModel->setCoachMarks(m_shellStores.coachMarks.get());
            m_shellModel->setHealthSync(m_shellStores.healthSync);
            m_shell = new ChatShell(*m_shellModel, m_screens, this);
            m_stack->addWidget(m_shell);
        }
        target = m_shell;
        break;
    }
    m_stack->setCurrentWidget(target);
    if (m_fade && m_fade->isVisible())
        m_fade->raise();
    for (QWidget* overlay : std::as_const(m_overlays))
        overlay->raise();
    if (target != m_splash) {
        m_awaitingPaint = target;
        target->installEventFilter(this);
    }
    // The fade starts once the new content is built through, so that it
    // reveals the whole screen rather than parts arriving a frame later.
    if (m_shell && target == m_shell)
        m_shell->buildNow();
    if (fading) {
        m_fadeAnimation->start();
        m_fadeEnd->start();
    }
}

bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == m_splash && !m_splashPainted) {
        m_splashPainted = true;
        m_splash->removeEventFilter(this);
        if (m_contentAfterSplash)
            QTimer::singleShot(0, this, [this] {
                if (m_contentAfterSplash)
                    showContent(m_model.content());
            });
    }
    if (event->type() == QEvent::Paint && watched == m_awaitingPaint) {
        watched->removeEventFilter(this);
        m_awaitingPaint = nullptr;
        const ContentModel::Content content = m_model.content();
        // Reported once the paint has been drawn.
        QTimer::singleShot(0, this, [this, content] {
            emit contentPainted(content);
            if (!m_fadeAnimation || m_fadeAnimation->state() != QAbstractAnimation::Running)
                emit contentRevealed(content);
        });
    }
    return QWidget::eventFilter(watched, event);
}
