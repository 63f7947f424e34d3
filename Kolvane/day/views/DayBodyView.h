#pragma once

#include "day/CoachMarkAnchors.h"
#include "day/DayScreenModel.h"
#include "day/DayScreens.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ChatHeader;
class FoodScreens;
#include <QDialog>
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RepeatTomorrowCard;
class SlotQueueView;
class TransientBanner;

// The day screen that stands around the chat: the header, the catch-up
// banner, a column of the viewed day's cards (at most 640 px wide), the input
// bar that opens the chat, and the banner of a reply finished on another
// day. Everything it shows comes from DayScreenModel.
class DayBodyView : public QWidget {
    Q_OBJECT
    // Beside the chat (the wide window) the chat's composer is the one to
    // type in: the day's own input bar goes.
    Q_PROPERTY(bool inSplitLayout READ inSplitLayout WRITE setInSplitLayout)

public:
    static constexpr int maxColumnWidth = 640;

    // The models come from `screens`, over the day of `dayState` as `host`
    // views it; without a scheduler there, the view makes a QTimer-based one
    // of its own. `coachMarks` points the tips at the up-next card.
    DayBodyView(DayScreenHost* host, DayStateStore* dayState, CoachMarkTipTarget coachMarks,
                bool inSplitLayout, DayScreens screens, QWidget* parent = nullptr);
    ~DayBodyView() override;

    DayScreenModel& model() { return *m_model; }
    ChatHeader* header() const { return m_header; }
    // The current main card (none while the day is not ready).
    QWidget* mainCard() const { return m_mainCard; }
    SlotQueueView* slotQueue() const;
    RepeatTomorrowCard* repeatCard() const { return m_repeat; }
    QWidget* catchUpBanner() const { return m_catchUpBanner; }
    // The input bar and its buttons; none beside the chat until the view
    // first leaves the split layout.
    QWidget* inputBar() const { return m_bar; }
    QDialog* amountSheet() const { return m_amountSheet; }
    QPushButton* promptButton() const { return m_prompt; }
    QPushButton* planButton() const { return m_plan; }

    bool inSplitLayout() const { return m_inSplitLayout; }
    void setInSplitLayout(bool inSplitLayout);

    // The column shows the viewed day (the store held it at the last apply).
    bool showsDay() const { return m_built && m_built->ready; }

    // Applies the model now instead of on the next turn of the event loop.
    void applyNow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleApply();
    void apply();
    void rebuildColumn(const DayScreenModel::Fields& fields);
    QWidget* makeMainCard(const DayScreenModel::Fields& fields);
    QWidget* makeInputBar();
    void addInputBar();
    void applyInputBar(const DayScreenModel::Fields& fields);
    void amountEditChanged();
    void catchUpChanged();
    void placeBanner();

    std::unique_ptr<DelayScheduler> m_ownScheduler;
    DayScreens m_screens;
    // The shared day store, which the header, the catch-up sheet and the
    // checkup form it opens each take themselves: they read the day live
    // and the sheets load it again after an answer.
    DayStateStore* m_dayState;
    CoachMarkTipTarget m_coachMarks;
    bool m_inSplitLayout;
    DayScreenHost* m_host;
    DayScreenModel* m_model;

    ChatHeader* m_header;
    QWidget* m_catchUpBanner = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    QWidget* m_targetSuggestion = nullptr;
    QWidget* m_mainCard = nullptr;
    RepeatTomorrowCard* m_repeat = nullptr;
    QWidget* m_bar = nullptr;
    QPushButton* m_prompt = nullptr;
    QPushButton* m_plan = nullptr;
    QWidget* m_unreadDot = nullptr;
    TransientBanner* m_banner;
    QPointer<QDialog> m_amountSheet;
    QPointer<QDialog> m_catchUpSheet;

    // What the column was built for, so a reload of the same day keeps its
    // cards (and their state) and only updates them.
    struct Built {
        QString date;
        DayScreenModel::MainCard mainCard = DayScreenModel::MainCard::none;
        QList<DayGap> gaps;
        bool targetSuggestion = false;
        bool repeatCard = false;
        bool ready = false;
        std::optional<DayState> state;
    };
    std::optional<Built> m_built;
    bool m_applyQueued = false;
};
