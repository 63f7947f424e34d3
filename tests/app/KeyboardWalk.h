#pragma once

// What the keyboard walks share: reading order, the controls a scope should
// reach, Tab and mouse walks over a scope, the worlds the walks open their
// screens in, and the app's rings and keyboard rules installed as the app
// installs them.

#include "app/AppServices.h"
#include "app/ChatShellModel.h"
#include "app/views/ChatShell.h"
#include "app/views/ContentView.h"
#include "app/views/KolvaneWindow.h"
#include "chat/views/ChatImagePicker.h"
#include "day/DayScreenWorld.h"
#include "day/DayStateStore.h"
#include "food/FoodWorld.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "onboarding/OnboardingCoordinator.h"
#include "platform/HealthStore.h"
#include "platform/URLOpener.h"
#include "platform/WebAuthenticationSession.h"
#include "sheets/MentorSheetStore.h"
#include "sheets/SheetScreens.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "ui/FocusRing.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

inline QRect inWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Reading order: rows top to bottom, and left to right within a row (two
// controls share a row when each one's middle lies within the other's height).
inline bool readsBefore(const QWidget* a, const QWidget* b) {
    const QRect ra = inWindow(a);
    const QRect rb = inWindow(b);
    const bool sameRow = ra.top() <= rb.center().y() && rb.center().y() <= ra.bottom() &&
                         rb.top() <= ra.center().y() && ra.center().y() <= rb.bottom();
    if (sameRow)
        return ra.left() < rb.left();
    return ra.center().y() < rb.center().y();
}

inline QString describe(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("(nothing)");
    QString name = widget->accessibleName();
    if (name.isEmpty())
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            name = button->text();
    return QStringLiteral("%1 \"%2\" at %3,%4")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name)
        .arg(inWindow(widget).x())
        .arg(inWindow(widget).y());
}

inline QString describe(const QList<QWidget*>& widgets) {
    QStringList lines;
    for (const QWidget* widget : widgets)
        lines << describe(widget);
    return lines.join(QStringLiteral("\n  "));
}

// The sheet (a dialog, or a panel inside the window) or the window a widget's
// Tab goes round in.
inline QWidget* scopeOf(const QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<QDialog*>(up) || up->isWindow())
            return up;
    }
    return widget->window();
}

// Whether the user can get to see `widget`: it lies in its window, or in a
// scroll area that can scroll to it (not in a panel slid out of the window).
inline bool reachable(const QWidget* widget) {
    for (const QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        if (area && area->viewport() == up)
            return reachable(area);
    }
    return inWindow(widget).intersects(widget->window()->rect());
}

// The controls the keyboard should reach in `scope`, in reading order: a
// scroll area that holds controls is none itself.
inline QList<QWidget*> controls(QWidget* scope) {
    QList<QWidget*> found;
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (scopeOf(widget) != scope || !widget->isVisible() || !widget->isEnabled() ||
            !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || !reachable(widget))
            continue;
        found << widget;
    }
    const QList<QWidget*> all = found;
    found.removeIf([&all](const QWidget* widget) {
        return qobject_cast<const QScrollArea*>(widget) &&
               std::any_of(all.cbegin(), all.cend(),
                           [widget](const QWidget* other) { return widget->isAncestorOf(other); });
    });
    std::stable_sort(found.begin(), found.end(), readsBefore);
    return found;
}

inline void press(int key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key(key));
}

// From the first control, Tab visits each control of `scope` once, in
// reading order, with the ring drawn around it, and comes back round.
inline void walkTabs(QWidget* scope, const FocusRingOverlay& rings) {
    const QList<QWidget*> expected = controls(scope);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(KeyboardPolicy::tabStops(scope), expected)
        << describe(KeyboardPolicy::tabStops(scope)).toStdString();
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    expected.first()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return expected.first()->hasFocus(); }, 1000))
        << "focus on " << describe(QApplication::focusWidget()).toStdString() << " in "
        << describe(QApplication::activeWindow()).toStdString();
    QList<QWidget*> stops{QApplication::focusWidget()};
    for (int i = 0; i < expected.size(); ++i) {
        press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(rings.isDrawnAround(focus))
            << "no ring around " << describe(focus).toStdString();
        if (focus == expected.first())
            break;
        stops << focus;
    }
    EXPECT_EQ(QApplication::focusWidget(), expected.first())
        << "Tab did not come back to the first control";
    EXPECT_EQ(stops, expected) << "Tab went:\n  " << describe(stops).toStdString()
                               << "\nreading order:\n  " << describe(expected).toStdString();
}

// Tab until `target` has the focus (and so shows the ring).
inline void tabTo(QWidget* scope, QWidget* target) {
    const qsizetype count = KeyboardPolicy::tabStops(scope).size();
    for (qsizetype i = 0; i <= count && !target->hasFocus(); ++i)
        press(Qt::Key_Tab);
}

// The walk with the mouse too: a control the user clicked goes away (it
// hides, or is disabled while it works), and then a key. The focus stays in
// `scope` with no ring, nothing in the window scrolls, and the next Tab goes
// on inside `scope` with the ring. The click is let go off the control, so
// that it does not act.
inline void walkWithTheMouse(QWidget* scope, const FocusRingOverlay& rings) {
    QWidget* window = scope->window();
    const auto bars = [window] {
        QList<int> values;
        for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>())
            values << area->verticalScrollBar()->value() << area->horizontalScrollBar()->value();
        return values;
    };
    QList<QWidget*> clickable;
    for (QWidget* stop : KeyboardPolicy::tabStops(scope)) {
        const auto* button = qobject_cast<const QAbstractButton*>(stop);
        if ((button || qobject_cast<const QLineEdit*>(stop)) &&
            (stop->focusPolicy() & Qt::ClickFocus) &&
            stop->visibleRegion().contains(stop->rect().center()))
            clickable << stop;
    }
    if (clickable.isEmpty())
        return;
    // (Hidden, it keeps its room, so that nothing moves but by the focus.)
    const QList<std::pair<const char*, std::function<void(QWidget*, bool)>>> ways = {
        {"hidden",
         [](QWidget* control, bool gone) {
             QSizePolicy policy = control->sizePolicy();
             policy.setRetainSizeWhenHidden(true);
             control->setSizePolicy(policy);
             control->setVisible(!gone);
         }},
        {"disabled", [](QWidget* control, bool gone) { control->setEnabled(!gone); }},
    };
    for (qsizetype i = 0; i < ways.size(); ++i) {
        const auto& [way, goAway] = ways.at(i);
        QWidget* control = clickable.at((clickable.size() * (i + 1) / 3) % clickable.size());
        SCOPED_TRACE(std::string(way) + " " + describe(control).toStdString());
        QTest::mousePress(control, Qt::LeftButton);
        QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(-8, -8));
        if (!control->hasFocus())
            control->setFocus(Qt::MouseFocusReason); // a control that took no focus from it
        QTest::qWait(20);
        // A click draws no ring, the app's own or the control's.
        EXPECT_FALSE(FocusRing::shows(control));
        const QList<int> before = bars();
        goAway(control, true);
        QTest::qWait(30);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(!focus || focus == scope || scope->isAncestorOf(focus))
            << "the focus left for " << describe(focus).toStdString();
        EXPECT_TRUE(!rings.ring() || rings.ring()->isHidden())
            << "ring around " << describe(rings.target()).toStdString();
        EXPECT_EQ(bars(), before) << "something scrolled";
        EXPECT_TRUE(focus != control) << "the focus stayed on a control that went away";
        // The next Tab goes on in the sheet, wherever something is left to reach.
        const bool reachable = !KeyboardPolicy::tabStops(scope).isEmpty();
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        if (reachable) {
            EXPECT_TRUE(focus && scope->isAncestorOf(focus)) << describe(focus).toStdString();
            EXPECT_TRUE(rings.isDrawnAround(focus)) << describe(focus).toStdString();
        }
        goAway(control, false);
        QTest::qWait(20);
    }
    // The walk goes on from the sheet itself.
    scope->setFocus(Qt::OtherFocusReason);
}

class NoPhotos final : public ChatImagePicker {
public:
    void pickImages(QWidget*, std::function<void(const QStringList&)> done) override { done({}); }
};

class NoBrowser final : public URLOpener {
public:
    bool open(const QUrl&) override { return true; }
};

// The coach spreadsheet's store over the world's backend, which stands in
// for Drive too.
struct SheetWorld {
    explicit SheetWorld(DayScreenWorld& world)
        : screens{SheetScreens::Services{&world.api, &session, &network, &world.clock,
                                         world.backend.baseUrl(),
                                         QUrl(QStringLiteral("https://sheets.example"))}} {
        world.backend.on("GET", "/api/google/status",
                         FakeBackend::Response::json(
                             200, R"({"connected":false,"hasFile":false,"syncStatus":"active",)"
                                  R"("scopeMigrationRequired":false})"));
    }
    NoBrowser browser;
    WebAuthenticationSession session{&browser};
    QNetworkAccessManager network;
    SheetScreens screens;
    std::unique_ptr<MentorSheetStore> store = screens.makeStore();
};

struct Fixture {
    DayScreenWorld world;
    std::unique_ptr<FoodWorld> food;    // for the food sheets only
    std::unique_ptr<SheetWorld> sheets; // for the spreadsheet sheets only
    NoPhotos photos;
    UnavailableHealthStore health;                // Linux has no health store
    std::vector<std::unique_ptr<QObject>> models; // outlive the widgets showing them
    std::vector<std::unique_ptr<QWidget>> owned;
    int counter = 0;
    int wrongCounter = 0;

    template <typename T>
    T* own(T* widget) {
        owned.emplace_back(widget);
        return widget;
    }

    // A window at 800x600 that presents sheets inside it, as the shell does.
    QWidget* host() {
        auto* window = own(new QWidget);
        window->resize(800, 600);
        SheetOverlay::install(window);
        window->show();
        return window;
    }
};

inline QAbstractButton* buttonNamed(QWidget* in, const QString& text) {
    for (QAbstractButton* button : in->findChildren<QAbstractButton*>())
        if (button->text() == text || button->accessibleName() == text)
            return button;
    return nullptr;
}

// The app's rings and keyboard rules, installed for each walk as the app
// installs them.
class KeyboardWalkFixture : public ::testing::TestWithParam<int> {
protected:
    KeyboardWalkFixture() {
        qApp->installEventFilter(&rings);
        qApp->installEventFilter(&keyboard);
    }
    ~KeyboardWalkFixture() override {
        qApp->removeEventFilter(&keyboard);
        qApp->removeEventFilter(&rings);
    }

    FocusRingOverlay rings;
    KeyboardPolicy keyboard{&rings};
};

// A signed-in user's window as the app builds it, against the fake backend.
struct SignedInWindow {
    AppDataSandbox sandbox;
    FakeBackend backend;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<KolvaneWindow> window;

    SignedInWindow(QSize size, const QJsonObject& day) {
        backend.on("GET", "/api/chat/day-state",
                   FakeBackend::Response::json(200, QJsonDocument(day).toJson().toStdString()));
        services = std::make_unique<AppServices>(backend.baseUrl());
        services->keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                                 std::nullopt, std::nullopt, std::nullopt});
        services->onboarding().finish();
        window = std::make_unique<KolvaneWindow>(*services);
        // At the size asked for: on the small test screen the window would
        // open maximised.
        window->setWindowState(Qt::WindowNoState);
        window->resize(size);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    ~SignedInWindow() {
        window.reset();
        QTest::qWait(50);
    }

    ChatShell* shell() const { return window->contentView()->shell(); }
    bool waitForShell() const {
        return waitUntil([&] {
            return shell() && window->contentView()->shellModel()->dayState().state().has_value();
        });
    }
};
