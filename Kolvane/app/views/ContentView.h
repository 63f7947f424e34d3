#pragma once

#include "app/ContentModel.h"
#include "app/ShellStores.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class ChatShell;
class ChatShellModel;
class ChatStreamingStore;
class CoachMarkStore;
class DayStateStore;
class HealthWeightSyncStore;
class QStackedLayout;
class QTimer;
class QVariantAnimation;
class ShellScreens;

// The root view of the window: the splash while the stored session is read,
// the onboarding and sign-in screens, or the chat shell, as ContentModel
// routes. The shell and its stores are built each time it is shown and go
// with it.
class ContentView : public QWidget {
    Q_OBJECT

public:
    struct Seams {
        // The onboarding and sign-in screens (a placeholder when empty).
        std::function<QWidget*(QWidget* parent)> onboardingRoot;
        // A fresh set of stores for a shell.
        std::function<ShellStores()> makeShellStores;
        // Layers above whatever fills the window (the voice indicators, the
        // scale's weigh-in sheet), each covering the window and showing
        // itself when it has something to show; none until they exist. They
        // are made once the first content is up.
        std::vector<std::function<QWidget*(QWidget* parent)>> overlays;
    };

    ContentView(ContentModel& model, const ShellScreens& screens, Seams seams,
                QWidget* parent = nullptr);
    ~ContentView() override;

    // The splash on its own: the screen background filling its widget.
    static QWidget* makeSplash(QWidget* parent);
    // The window already showed a splash of its own, so a content other than
    // the splash replaces this one's at once, with the fade, rather than
    // after a first frame of it.
    void continueFromShownSplash() { m_splashPainted = true; }

    ContentModel& model() const { return m_model; }
    // The widget that fills the window now.
    QWidget* currentContent() const;
    ChatShell* shell() const;
    ChatShellModel* shellModel() const { return m_shellModel.get(); }

signals:
    // After the first paint of each content (not the splash) that was shown.
    void contentPainted(ContentModel::Content content);
    // Once a content (not the splash) is fully on screen: the fade from the
    // content before it has ended (or there was none and it was painted).
    void contentRevealed(ContentModel::Content content);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContent(ContentModel::Content content);
    // Lays a picture of `shown` over the window, to be faded away by the
    // animation; false when nothing is faded (hidden, or reduced motion).
    bool fadeOut(QWidget* shown);
    static constexpr int fadeMs = 250;
    void tearDownShell(bool now = false);
    void buildOverlays();

    ContentModel& m_model;
    const ShellScreens& m_screens;
    Seams m_seams;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_splash = nullptr;
    QPointer<QWidget> m_onboarding;
    QPointer<ChatShell> m_shell;
    ShellStores m_shellStores;
    std::unique_ptr<ChatShellModel> m_shellModel;
    QPointer<QWidget> m_awaitingPaint;
    QList<QWidget*> m_overlays;
    bool m_overlaysBuilt = false;
    QPointer<QWidget> m_fade;
    QVariantAnimation* m_fadeAnimation = nullptr;
    QTimer* m_fadeEnd = nullptr;
    bool m_splashPainted = false;
    // A content other than the splash waits for the splash's first frame.
    bool m_contentAfterSplash = false;
};
