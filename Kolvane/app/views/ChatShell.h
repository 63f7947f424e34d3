#pragma once

#include "app/ShellLayout.h"
#include "onboarding/views/CoachMarkOverlay.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class ChatShellModel;
class ChatShellVeil;
class DayCard;
class QGraphicsDropShadowEffect;
class QVariantAnimation;
class ShellScreens;
class ShellSheets;
struct ShellHostContext;

// The screen of a signed-in user: the day drawer, the day screen and the
// chat of the viewed day, side by side in a wide window (the split layout)
// or stacked in a narrow one (the overlay layout, where the day card slides
// aside to uncover the drawer and the chat panel slides up over everything).
// It presents the day sheets and the week cover from the app state's flags.
// The screens inside come from `screens`.
class ChatShell : public QWidget {
    Q_OBJECT

public:
    ChatShell(ChatShellModel& model, const ShellScreens& screens, QWidget* parent = nullptr);
    ~ChatShell() override;

    ChatShellModel& model() const { return m_model; }
    bool inSplitLayout() const { return m_split; }
    double drawerDragOffset() const { return m_dragOffset; }

    // The day drawer, built now if it was not yet.
    QWidget* drawer() const;
    QWidget* dayBody() const { return m_dayBody; }
    QWidget* chatPanel() const { return m_chat; }
    QWidget* dayPane() const;
    QWidget* weekCover() const { return m_weekCover; }
    ShellSheets* sheets() const { return m_sheets.get(); }
    // The one-time tip over the shell, while one shows.

    // Ends running animations at their targets (tests, snapshots).
    void settle();
    // Builds what the shell shows now instead of over the next turns of the
    // event loop: the day's column from its store, and the pending layouts.
    void buildNow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ShellHostContext context() const;
    void relayout();
    void buildDrawer();
    void ensureDrawer();
    // The drawer's place, shown or shut; a shut drawer not yet built stays
    // unbuilt.
    void placeDrawer();
    void updateSplit(bool appearing);
    void animateDrawer();
    void animateChatPanel();
    void updateWeekCover();
    void dragMoved(const QPointF& position, bool ended);
    // Shows the active tip over its target, follows the target, or hides it.
    void updateCoachMark();

    ChatShellModel& m_model;
    const ShellScreens& m_screens;
    DayCard* m_card = nullptr;
    QWidget* m_drawer = nullptr;
    QWidget* m_dayBody = nullptr;
    ChatShellVeil* m_veil = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_chat = nullptr;
    QPointer<QWidget> m_weekCover;
    QGraphicsDropShadowEffect* m_cardShadow = nullptr;
    QGraphicsDropShadowEffect* m_drawerShadow = nullptr;
    std::unique_ptr<ShellSheets> m_sheets;
    QPointer<CoachMarkOverlay> m_coachMark;
    QObject* m_tipTracker = nullptr;
    QList<QPointer<QWidget>> m_tipWatched;

    bool m_split = false;
    bool m_appeared = false;
    double m_dragOffset = 0;
    // The revealed drawer width and chat-panel offset as drawn (animated).
    double m_shownDrawerOpenness = 0; // 0 closed .. 1 open
    double m_shownChatOpenness = 0;
    QVariantAnimation* m_drawerAnimation = nullptr;
    QVariantAnimation* m_chatAnimation = nullptr;
    std::optional<QPointF> m_dragStart;
    bool m_dragging = false;
};
