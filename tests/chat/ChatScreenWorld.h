#pragma once

// The chat screen's world: the real chat store over the fake backend (from
// the store's fixture), a real day store, the screen model with a host over
// plain values, the stand-in dictation, and a scheduler the test moves.

#include "chat/ChatScreenHost.h"
#include "chat/ChatScreenModel.h"
#include "chat/ChatStreamingStoreFixture.h"
#include "chat/ChatVoice.h"
#include "day/DayKey.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "day/DelayScheduler.h"
#include "platform/Haptics.h"

namespace {

class ValueChatHost : public ChatScreenHost {
public:
    using ChatScreenHost::ChatScreenHost;

    QString currentDate() const override { return date; }
    // The day is stored before the signal, so a directly connected slot reads the new one; setting
    // the same day again emits nothing.
    void setCurrentDate(const QString& day) override {
        if (date == day)
            return;
        date = day;
        emit currentDateChanged();
    }
    QString tomorrowDate() const override { return tomorrow; }
    bool chatSheetOpen() const override { return open; }
    // The check is here because setOpen() signals even when the value stays the same.
    void closeChatSheet() override {
        if (open)
            setOpen(false);
    }
    // The intent has no signal of its own: set it before setOpen(true) if a slot on that signal is
    // to find it.
    std::optional<SummonIntent> chatSheetIntent() const override { return intent; }
    void clearChatSheetIntent() override { intent.reset(); }
    std::optional<QString> composerDraft() const override { return draft; }
    void clearComposerDraft() override { draft.reset(); }
    void openEstimateSheet() override { ++estimateOpened; }
    void openMyDaySheet() override { ++myDayOpened; }
    void openCheckupForm(const std::optional<QString>& slotKey, const QString& slotName,
                         const QString& day) override {
        checkupOpened.append({slotKey, slotName, day});
    }

    void setOpen(bool value) {
        open = value;
        emit chatSheetOpenChanged();
    }
    void handOver(const QString& text) {
        draft = text;
        emit composerDraftChanged();
    }

    QString date;
    QString tomorrow;
    bool open = false;
    std::optional<SummonIntent> intent;
    std::optional<QString> draft;
    int estimateOpened = 0;
    int myDayOpened = 0;
    struct CheckupForm {
        std::optional<QString> slotKey;
        QString slotName;
        QString date;
        friend bool operator==(const CheckupForm&, const CheckupForm&) = default;
    };
    QList<CheckupForm> checkupOpened;
};

class ChatScreenWorld : public ChatStreamingStoreTest {
protected:
    ChatScreenWorld() {
        host.date = today;
        host.tomorrow = DayKey::offsetDays(1, QDateTime::currentDateTime());
        Haptics::clearRecorded();
    }

    std::unique_ptr<ChatScreenModel> makeModel(ChatScreenModel::Options options = {}) {
        return std::make_unique<ChatScreenModel>(screenServices(), std::move(options));
    }

    ChatScreenModel::Services screenServices() {
        ChatScreenModel::Services services;
        services.chat = store.get();
        services.host = &host;
        services.dayState = &dayState;
        services.api = &api;
        services.voice = &voice;
        services.defaults = nullptr;
        services.clock = &manualClock;
        services.scheduler = &scheduler;
        return services;
    }

    // The store's delta flushes wait for runHeldFlush(); the assistant's
    // answer "answer" starts today.
    void startAnswerWithHeldFlushes() {
        // There is one slot for the flush: a newer request replaces one that has not run yet.
        store->setDeltaFlushScheduler(
            [this](std::function<void()> flush) { heldFlush = std::move(flush); });
        UIStreamEvent started;
        started.kind = UIStreamEvent::Kind::assistantMessageStarted;
        started.messageId = QStringLiteral("answer");
        store->applyStreamEvent(started, today);
    }
    // Appends `text` to the answer's text part, for the next flush.
    void appendToAnswer(const QString& text) {
        UIStreamEvent delta;
        delta.kind = UIStreamEvent::Kind::textAppended;
        delta.messageId = QStringLiteral("answer");
        delta.partId = QStringLiteral("t-answer");
        delta.delta = text;
        store->applyStreamEvent(delta, today);
    }
    // Empties the slot before the call, so a flush that asks for another leaves the new one held
    // for the next run. With nothing held, this calls an empty std::function, which throws
    // std::bad_function_call.
    void runHeldFlush() { std::exchange(heldFlush, {})(); }

    static QImage image(int width) {
        QImage picture(width, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        return picture;
    }

    ValueChatHost host;
    StandInChatVoice voice;
    ManualClock manualClock{QDateTime::currentDateTimeUtc()};
    // Members are built top to bottom: the scheduler needs manualClock and dayState takes the
    // address of dayCache, so keep this order.
    ManualScheduler scheduler{manualClock};
    InMemoryDayStateCache dayCache;
    DayStateStore dayState{&api, &dayCache, &mutations};
    std::function<void()> heldFlush;
};

} // namespace
