#include "app/views/ChatShell.h"

#include "app/ChatShellModel.h"
#include "app/state/AppStore.h"
#include "app/views/ChatDrawerView.h"
#include "app/views/PlaceholderView.h"
#include "app/views/ShellSheets.h"
#include "chat/views/ChatSheetView.h"
#include "day/CoachMarkStore.h"
#include "day/views/DayBodyView.h"
#include "day/views/WeekView.h"
#include "onboarding/views/CoachMarkOverlay.h"
#include "shell/ShellScreens.h"
#include "ui/Appearance.h"
#include "ui/KeyboardPolicy.h"
#include "ui/MotionEnd.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <utility>

namespace {

constexpr int drawerAnimationMs = 350; // the drawer's spring settles in about its response
constexpr int chatAnimationMs = 280;

} // namespace

// The white veil over the day while the drawer is open: a tap on it closes
// the drawer; while the drawer is closed it lets every touch through.
class ChatShellVeil : public QWidget {
    Q_OBJECT

public:
    explicit ChatShellVeil(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("DrawerVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(double opacity) {
        if (opacity == m_opacity)
            return;
        m_opacity = opacity;
        update();
    }
    double opacity() const { return m_opacity; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_opacity <= 0)
            return;
        QPainter painter(this);
        QColor white(Qt::white);
        white.setAlphaF(m_opacity);
        painter.fillRect(rect(), white);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()))
            emit tapped();
    }

private:
    double m_opacity = 0;
};

// The day screen's card: the day on the screen background, with rounded
// corners while the drawer shows beside it.
class DayCard : public QWidget {
public:
    explicit DayCard(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("DayPane"));
    }
    void setCornerRadius(double radius) {
        if (radius == m_radius)
            return;
        m_radius = radius;
        applyMask();
    }
    double cornerRadius() const { return m_radius; }

protected:
    void resizeEvent(QResizeEvent*) override { applyMask(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
    }

private:
    void applyMask() {
        if (m_radius <= 0) {
            clearMask();
            return;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    double m_radius = 0;
};

namespace {

// Calls back when a watched widget moves, resizes, shows or hides.
class TipTargetTracker : public QObject {
public:
    TipTargetTracker(std::function<void()> changed, QObject* parent)
        : QObject(parent)
        , m_changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (!m_pending) {
                m_pending = true;
                QTimer::singleShot(0, this, [this] {
                    m_pending = false;
                    m_changed();
                });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_changed;
    bool m_pending = false;
};

} // namespace

ChatShell::ChatShell(ChatShellModel& model, const ShellScreens& screens, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_screens(screens) {
    setObjectName(QStringLiteral("ChatShell"));
    setAccessibleName(QStringLiteral("ChatShell"));
    // It fills all of itself, so nothing behind it is drawn first: the chat
    // beside it repaints on every flush of a streamed answer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Appearance::current().followColorScheme(this);
    if (CoachMarkStore* tips = model.coachMarks()) {
        m_tipTracker = new TipTargetTracker([this] { updateCoachMark(); }, this);
        connect(tips, &CoachMarkStore::activeStepChanged, this, &ChatShell::updateCoachMark);
        connect(&tips->anchors(), &CoachMarkAnchors::changed, this,
                [this] { QTimer::singleShot(0, this, &ChatShell::updateCoachMark); });
    }

    const ShellHostContext shell = context();
    m_card = new DayCard(this);
    m_dayBody = makeShellScreen<DayBodyView>(screens, shell, m_card);
    m_veil = new ChatShellVeil(m_card);
    connect(m_veil, &ChatShellVeil::tapped, this, [this] { m_model.app().setDrawerOpen(false); });
    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("ShellDivider"));
    m_divider->setAutoFillBackground(false);
    m_chat = makeShellScreen<ChatSheetView>(screens, shell, this);

    m_cardShadow = new QGraphicsDropShadowEffect(m_card);
    m_cardShadow->setBlurRadius(20);
    m_cardShadow->setOffset(-2, 0);
    m_cardShadow->setEnabled(false);
    m_card->setGraphicsEffect(m_cardShadow);

    AppStore& app = model.app();
    m_shownDrawerOpenness = app.drawerOpen() ? 1 : 0;
    m_shownChatOpenness = app.chatSheetOpen() ? 1 : 0;

    m_drawerAnimation = new QVariantAnimation(this);
    m_drawerAnimation->setDuration(drawerAnimationMs);
    m_drawerAnimation->setEasingCurve(QEasingCurve::OutBack);
    connect(m_drawerAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shownDrawerOpenness = v.toDouble();
        relayout();
    });
    m_chatAnimation = new QVariantAnimation(this);
    m_chatAnimation->setDuration(chatAnimationMs);
    m_chatAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_chatAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shownChatOpenness = v.toDouble();
        relayout();
    });
    // The drawer's spring overshoots into where the layout clamps it: it
    // stands still from when it first reaches its place.
    MotionEnd::endWhenFinal(
        m_drawerAnimation, [] { return ShellLayout::drawerWidth; }, MotionEnd::Overshoot::clamped);
    MotionEnd::endWhenFinal(m_chatAnimation,
                            [this] { return ShellLayout::chatPanelOffset(false, height()); });

    connect(&app, &AppStore::drawerOpenChanged, this, &ChatShell::animateDrawer);
    connect(&app, &AppStore::chatSheetOpenChanged, this, &ChatShell::animateChatPanel);
    connect(&app, &AppStore::weekViewOpenChanged, this, &ChatShell::updateWeekCover);

    m_sheets = std::make_unique<ShellSheets>(model, screens, this);
    qApp->installEventFilter(this);

    // The drawer is shut on the first screen, and hidden while shut: it is
    // built once that screen is on screen, on a timer rather than a queued
    // call, so that building the screen through leaves it out. Opening it or
    // asking for it builds it at once.
    auto* drawerLater = new QTimer(this);
    drawerLater->setSingleShot(true);
    drawerLater->setInterval(0);
    connect(drawerLater, &QTimer::timeout, this, &ChatShell::ensureDrawer);
    drawerLater->start();
}

QWidget* ChatShell::drawer() const {
    const_cast<ChatShell*>(this)->ensureDrawer();
    return m_drawer;
}

void ChatShell::ensureDrawer() {
    if (m_drawer)
        return;
    buildDrawer();
    placeDrawer();
}

void ChatShell::buildDrawer() {
    if (m_drawer)
        return;
    m_drawer = makeShellScreen<ChatDrawerView>(m_screens, context(), this);
    m_drawerShadow = new QGraphicsDropShadowEffect(m_drawer);
    m_drawerShadow->setBlurRadius(20);
    m_drawerShadow->setOffset(2, 0);
    m_drawerShadow->setEnabled(false);
    m_drawer->setGraphicsEffect(m_drawerShadow);
    // Where the layout keeps it among the shell's parts: under the chat
    // beside the day, under everything over it.
    if (m_split)
        m_drawer->stackUnder(m_chat);
    else
        m_drawer->lower();
}

ChatShell::~ChatShell() {
    qApp->removeEventFilter(this);
    m_sheets.reset();
}

QWidget* ChatShell::dayPane() const {
    return m_card;
}

ShellHostContext ChatShell::context() const {
    return m_model.context(m_model.app().currentDate(), m_model.coachMarks());
}

void ChatShell::settle() {
    if (m_drawerAnimation->state() == QAbstractAnimation::Running)
        m_drawerAnimation->setCurrentTime(m_drawerAnimation->duration());
    if (m_chatAnimation->state() == QAbstractAnimation::Running)
        m_chatAnimation->setCurrentTime(m_chatAnimation->duration());
    m_drawerAnimation->stop();
    m_chatAnimation->stop();
    m_shownDrawerOpenness = m_model.app().drawerOpen() ? 1 : 0;
    m_shownChatOpenness = m_model.app().chatSheetOpen() ? 1 : 0;
    relayout();
}

void ChatShell::buildNow() {
    if (auto* day = qobject_cast<DayBodyView*>(m_dayBody))
        day->applyNow();
    // Nested layouts settle one level per pass; the lists lay their rows
    // out in calls queued on the way. Only the calls queued for the shell's
    // own parts run here: what the stores queued (their requests to the
    // backend, behind what they read from the cache) waits for the event
    // loop, after the first screen.
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        QList<QPointer<QObject>> parts;
        for (QObject* part : findChildren<QObject*>())
            parts.append(part);
        for (const QPointer<QObject>& part : std::as_const(parts)) {
            if (part)
                QCoreApplication::sendPostedEvents(part, QEvent::MetaCall);
        }
    }
}

void ChatShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        updateSplit(true);
        m_model.appear();
    }
    m_sheets->syncAll();
    updateWeekCover();
}

void ChatShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateSplit(false);
    relayout();
    updateCoachMark();
}

void ChatShell::updateCoachMark() {
    CoachMarkStore* tips = m_model.coachMarks();
    auto* target =
        tips ? qobject_cast<QWidget*>(tips->anchors().target(CoachMarkStep::dailyPlanAfterFirstLog))
             : nullptr;
    const bool shows =
        tips && tips->activeStep() && target && target->isVisible() && isAncestorOf(target);
    // Follow the target and everything that carries it.
    QList<QPointer<QWidget>> watched;
    for (QWidget* widget = shows ? target : nullptr; widget && widget != this;
         widget = widget->parentWidget())
        watched.append(widget);
    if (watched != m_tipWatched) {
        for (const QPointer<QWidget>& widget : std::as_const(m_tipWatched)) {
            if (widget)
                widget->removeEventFilter(m_tipTracker);
        }
        for (const QPointer<QWidget>& widget : std::as_const(watched))
            widget->installEventFilter(m_tipTracker);
        m_tipWatched = watched;
    }
    if (!shows) {
        // Let go after the event that dismissed it, so that the focus goes
        // back to where it was before the tip.
        if (m_coachMark)
            std::exchange(m_coachMark, nullptr)->deleteLater();
        return;
    }
    const QRectF frame(QPointF(target->mapTo(this, QPoint(0, 0))), QSizeF(target->size()));
    if (!m_coachMark) {
        m_coachMark = new CoachMarkOverlay(
            {frame, tr("Your day plan"),
             tr("Click here to see your day plan. Everything you logged and planned lives in this "
                "list."),
             tr("Got it")},
            this);
        connect(m_coachMark, &CoachMarkOverlay::dismissed, tips,
                [tips] { tips->dismissActiveStep(); });
        m_coachMark->setGeometry(rect());
        m_coachMark->show();
    } else {
        m_coachMark->setGeometry(rect());
        m_coachMark->setTargetFrame(frame);
    }
    m_coachMark->raise();
}

void ChatShell::keyPressEvent(QKeyEvent* event) {
    // Escape closes what lies over the day, as it closes sheets and dialogs.
    if (event->key() == Qt::Key_Escape) {
        AppStore& app = m_model.app();
        if (app.weekViewOpen()) {
            app.setWeekViewOpen(false);
            return;
        }
        if (app.drawerOpen()) {
            app.setDrawerOpen(false);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ChatShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}

void ChatShell::updateSplit(bool appearing) {
    const bool wide = ShellLayout::isWideLayout(QSizeF(size()));
    const bool changed = wide != m_split;
    m_split = wide;
    // splitActive follows the test on appearance and on every later change.
    if (appearing || (m_appeared && changed))
        m_model.setSplitActive(wide);
    if (changed || appearing) {
        // One composer: the chat's beside the day, the day's own otherwise.
        if (m_dayBody)
            m_dayBody->setProperty("inSplitLayout", m_split);
        relayout();
    }
}

void ChatShell::relayout() {
    const int width = this->width();
    const int height = this->height();
    if (width <= 0 || height <= 0)
        return;
    const double drawerWidth = ShellLayout::drawerWidth;
    if (m_split) {
        const int column = ShellLayout::chatColumnWidth(width);
        const int paneWidth = std::max(0, width - column - 1);
        m_card->setGeometry(0, 0, paneWidth, height);
        m_card->setCornerRadius(0);
        m_cardShadow->setEnabled(false);
        m_dayBody->setGeometry(0, 0, paneWidth, height);
        m_veil->setGeometry(m_dayBody->geometry());
        m_veil->setOpacity(0.2 * m_shownDrawerOpenness);
        m_veil->setAttribute(Qt::WA_TransparentForMouseEvents, !m_model.app().drawerOpen());
        placeDrawer();
        m_divider->setGeometry(paneWidth, 0, 1, height);
        // A style sheet set again, even the same one, styles the widget anew.
        const QString divider = QStringLiteral("background: %1;")
                                    .arg(PulsePalette::color(PulseColor::PulseLine).name());
        if (m_divider->styleSheet() != divider)
            m_divider->setStyleSheet(divider);
        m_divider->show();
        m_chat->setGeometry(width - column, 0, column, height);
        m_card->raise();
        if (m_drawer)
            m_drawer->raise();
        m_chat->raise();
    } else {
        const double revealed = ShellLayout::revealedDrawerWidth(
            false, m_shownDrawerOpenness * drawerWidth + m_dragOffset, drawerWidth);
        const double progress = ShellLayout::drawerProgress(revealed, drawerWidth);
        const ShellLayout::CardStyle style = ShellLayout::cardStyle(progress);
        placeDrawer();
        m_card->setGeometry(static_cast<int>(std::lround(revealed)), 0, width, height);
        m_card->setCornerRadius(style.cornerRadius);
        m_cardShadow->setColor(QColor(0, 0, 0, qRound(255 * style.shadowOpacity)));
        m_cardShadow->setEnabled(style.shadowOpacity > 0);
        m_dayBody->setGeometry(0, 0, width, height);
        m_veil->setGeometry(0, 0, width, height);
        m_veil->setOpacity(style.veilOpacity);
        m_veil->setAttribute(Qt::WA_TransparentForMouseEvents, !m_model.app().drawerOpen());
        m_divider->hide();
        const double offset =
            ShellLayout::chatPanelOffset(false, height) * (1 - m_shownChatOpenness);
        m_chat->setGeometry(0, static_cast<int>(std::lround(offset)), width, height);
        if (m_drawer)
            m_drawer->lower();
        m_card->raise();
        m_chat->raise();
    }
    // The closed chat panel lies below the window and takes no touches.
    m_chat->setAttribute(Qt::WA_TransparentForMouseEvents,
                         !m_split && !m_model.app().chatSheetOpen());
    m_veil->raise();
    // What the veil covers is out of the keyboard's reach as it is out of the
    // mouse's.
    KeyboardPolicy::setCovered(m_dayBody, m_model.app().drawerOpen());
    if (m_weekCover)
        m_weekCover->raise();
    // The sheets stay over every layer raised here (a resize lays them out
    // again after the sheets' own layer has followed the new size).
    if (SheetOverlay* sheets = SheetOverlay::find(this); sheets && sheets->isVisible())
        sheets->raise();
}

void ChatShell::placeDrawer() {
    const int height = this->height();
    const double drawerWidth = ShellLayout::drawerWidth;
    if (width() <= 0 || height <= 0)
        return;
    if (m_split) {
        // A shut drawer is gone, not just slid away: the keyboard never
        // wanders into it.
        if (!m_drawer && m_shownDrawerOpenness <= 0)
            return;
        buildDrawer();
        const int drawerX =
            static_cast<int>(std::lround(-drawerWidth * (1 - m_shownDrawerOpenness)));
        m_drawer->setGeometry(drawerX, 0, static_cast<int>(drawerWidth), height);
        m_drawer->setVisible(m_shownDrawerOpenness > 0);
        m_drawerShadow->setColor(QColor(0, 0, 0, qRound(255 * 0.18 * m_shownDrawerOpenness)));
        m_drawerShadow->setEnabled(m_shownDrawerOpenness > 0);
    } else {
        const double revealed = ShellLayout::revealedDrawerWidth(
            false, m_shownDrawerOpenness * drawerWidth + m_dragOffset, drawerWidth);
        if (!m_drawer && revealed <= 0)
            return;
        buildDrawer();
        m_drawer->setGeometry(0, 0, static_cast<int>(drawerWidth), height);
        m_drawer->setVisible(revealed > 0);
        m_drawerShadow->setEnabled(false);
    }
}

void ChatShell::animateDrawer() {
    const double target = m_model.app().drawerOpen() ? 1 : 0;
    m_drawerAnimation->stop();
    // Under the week cover the slide would draw nothing.
    if (Appearance::current().reduceMotion() || !isVisible() || m_weekCover) {
        m_shownDrawerOpenness = target;
        relayout();
        return;
    }
    m_drawerAnimation->setStartValue(m_shownDrawerOpenness);
    m_drawerAnimation->setEndValue(target);
    m_drawerAnimation->start();
}

void ChatShell::animateChatPanel() {
    const double target = m_model.app().chatSheetOpen() ? 1 : 0;
    m_chatAnimation->stop();
    // The chat panel slides only in the overlay layout.
    if (m_split || Appearance::current().reduceMotion() || !isVisible() || m_weekCover) {
        m_shownChatOpenness = target;
        relayout();
        return;
    }
    m_chatAnimation->setStartValue(m_shownChatOpenness);
    m_chatAnimation->setEndValue(target);
    m_chatAnimation->start();
}

void ChatShell::updateWeekCover() {
    const bool open = m_model.app().weekViewOpen();
    if (open && !m_weekCover && isVisible()) {
        m_weekCover = makeShellScreen<WeekView>(m_screens, context(), this);
        m_weekCover->setGeometry(rect());
        m_weekCover->show();
        m_weekCover->raise();
    } else if (!open && m_weekCover) {
        m_weekCover->deleteLater();
        m_weekCover = nullptr;
    }
    if (m_weekCover)
        m_weekCover->setGeometry(rect());
}

bool ChatShell::eventFilter(QObject* watched, QEvent* event) {
    // The drawer drag is recognised alongside the gestures of the views
    // inside the shell: it watches their mouse events without taking them.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || m_split || !(widget == this || isAncestorOf(widget)))
        return false;
    // A sheet over the shell takes its own drags.
    if (const SheetOverlay* sheets = SheetOverlay::find(this); sheets && sheets->isVisible())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF position = mapFromGlobal(mouse->globalPosition());
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        m_dragStart = position;
        m_dragging = false;
    } else if (type == QEvent::MouseMove && m_dragStart && (mouse->buttons() & Qt::LeftButton)) {
        dragMoved(position, false);
    } else if (type == QEvent::MouseButtonRelease && m_dragStart) {
        dragMoved(position, true);
        m_dragStart.reset();
        m_dragging = false;
    }
    return false;
}

void ChatShell::dragMoved(const QPointF& position, bool ended) {
    const ShellLayout::Drag drag{*m_dragStart, position - *m_dragStart};
    if (!m_dragging) {
        const QPointF t = drag.translation;
        if (std::hypot(t.x(), t.y()) < ShellLayout::minimumDragDistance)
            return;
        m_dragging = true;
    }
    AppStore& app = m_model.app();
    if (!ended) {
        const ShellLayout::DragChange change =
            ShellLayout::dragChanged(drag, app.drawerOpen(), app.chatSheetOpen());
        if (change.changesOffset && change.offset != m_dragOffset) {
            m_dragOffset = change.offset;
            relayout();
        }
        return;
    }
    const ShellLayout::DragEnd end =
        ShellLayout::dragEnded(drag, app.drawerOpen(), app.chatSheetOpen());
    if (!end.resetsOffset)
        return;
    // Spring from where the card is now to the drawer's resting place.
    const double revealed = ShellLayout::revealedDrawerWidth(
        false, m_shownDrawerOpenness * ShellLayout::drawerWidth + m_dragOffset);
    m_shownDrawerOpenness = ShellLayout::drawerProgress(revealed);
    m_dragOffset = 0;
    if (end.changesDrawer && end.drawerOpen != app.drawerOpen())
        app.setDrawerOpen(end.drawerOpen); // animates through drawerOpenChanged
    else
        animateDrawer();
}

#include "ChatShell.moc"
