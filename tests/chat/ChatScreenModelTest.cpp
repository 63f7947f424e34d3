/*
 * Drives the chat screen's models, which are the composer, dictation, notices, bubble actions and
 * day card, through a shared world of store, voice, host, clock, scheduler and backend. Static
 * rules are checked first as plain functions. The other tests make a screen model, act on it or on
 * the voice or host, and then read the result from the models, the store's queue and messages, or
 * the recorded requests. Time passes for the notices and highlights only when a test advances the
 * scheduler. Tests that raise the store's in-flight flag by hand do so to keep messages in the
 * queue, and they lower it again.
 */
#include "chat/ChatDayModel.h"
#include "chat/ChatScreenWorld.h"
#include "day/DayTimeZone.h"
#include "net/APIError.h"
#include "platform/DateText.h"
#include "support/Gate.h"

#include <QJsonArray>

namespace {

// Needed by tests in which the day card must appear, since the embedded screen shows none.
ChatScreenModel::Options standaloneOptions() {
    ChatScreenModel::Options options;
    options.isStandalone = true;
    return options;
}

using Slot = ChatComposerModel::Slot;
using Images = ChatComposerModel::ImageList;

// Text or an image gives the send slot even while an answer streams. Without either, the slot is
// stop only if the stream belongs to the shown day, and none otherwise.
TEST(ChatScreenRules, ComposerSlot) {
    struct Case {
        const char* name;
        QString draft;
        bool images;
        bool inFlight;
        std::optional<QString> streamingDate;
        Slot slot;
    };
    // The shown day; a case's streaming date is compared with it.
    const QString day = QStringLiteral("2026-03-02");
    const QList<Case> cases = {
        {"text", QStringLiteral(" hi "), false, false, std::nullopt, Slot::send},
        {"text while streaming", QStringLiteral("hi"), false, true, day, Slot::send},
        {"image only", QString(), true, false, std::nullopt, Slot::send},
        {"spaces only, idle", QStringLiteral(" \t "), false, false, std::nullopt, Slot::none},
        {"line breaks only, idle", QStringLiteral("\n\n"), false, false, std::nullopt, Slot::none},
        {"spaces while this day streams", QStringLiteral("  "), false, true, day, Slot::stop},
        {"another day streams", QString(), false, true, QStringLiteral("2026-03-01"), Slot::none},
        {"in flight without a day", QString(), false, true, std::nullopt, Slot::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatComposerModel::slot(c.draft, c.images, c.inFlight, c.streamingDate, day),
                  c.slot)
            << c.name;
}

// Eight to fourteen decimal digits in one run count as a barcode. The table holds both limits and
// the lengths just outside them, 7 and 15.
TEST(ChatScreenRules, LooksLikeBarcode) {
    const QList<std::pair<QString, bool>> cases = {
        {QString(), false},
        {QStringLiteral("1234567"), false},
        {QStringLiteral("12345678"), true},
        {QStringLiteral("12345678901234"), true},
        {QStringLiteral("123456789012345"), false},
        {QStringLiteral("1234 5678"), false},
        {QStringLiteral("1234567a"), false},
        {QStringLiteral("1234-5678"), false},
        // Arabic-Indic digits are decimal digits too.
        {QString::fromUtf8("\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668"), true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ChatDictationModel::looksLikeBarcode(text), expected) << text.toStdString();
}

TEST(ChatScreenRules, AwaitingReplyAndViewerIndex) {
    const QString day = QStringLiteral("2026-03-02");
    UIMessage user{QStringLiteral("u1"),
                   UIMessage::Role::user,
                   {UIMessage::Part::text(QStringLiteral("t"), QStringLiteral("hi"))}};
    UIMessage emptyAssistant{QStringLiteral("a1"), UIMessage::Role::assistant, {}};
    UIMessage assistant{QStringLiteral("a1"),
                        UIMessage::Role::assistant,
                        {UIMessage::Part::text(QStringLiteral("t"), QStringLiteral("yo"))}};
    // The screen waits for a reply while a turn is in flight, the two day keys agree, and the list
    // ends in a user message or in an assistant message without parts.
    EXPECT_TRUE(ChatScreenModel::isAwaitingReply(true, day, day, {user}));
    EXPECT_TRUE(ChatScreenModel::isAwaitingReply(true, day, day, {user, emptyAssistant}));
    EXPECT_FALSE(ChatScreenModel::isAwaitingReply(true, day, day, {user, assistant}));
    EXPECT_FALSE(ChatScreenModel::isAwaitingReply(true, QStringLiteral("x"), day, {user}));
    EXPECT_FALSE(ChatScreenModel::isAwaitingReply(false, day, day, {user}));
    // An empty list is not waiting, even though the flag and both days match.
    EXPECT_FALSE(ChatScreenModel::isAwaitingReply(true, day, day, {}));

    // Out-of-range positions move to the nearest valid one: with three images, -1 becomes 0 and 7
    // becomes 2.
    EXPECT_EQ(ChatBubbleActions::clampedViewerIndex(-1, 3), 0);
    EXPECT_EQ(ChatBubbleActions::clampedViewerIndex(7, 3), 2);
    EXPECT_EQ(ChatBubbleActions::clampedViewerIndex(1, 3), 1);
}

TEST(ChatScreenRules, BubbleEqualityCountsEachValueButNotTheStoreContents) {
    MessageBubbleInput base;
    base.message = {QStringLiteral("m1"),
                    UIMessage::Role::assistant,
                    {UIMessage::Part::text(QStringLiteral("t"), QStringLiteral("a"))}};
    int store1 = 0, store2 = 0;
    // Only the addresses of the two ints count. Equality must compare the pointer and not read
    // through it, because no store lies behind it.
    base.dayState = reinterpret_cast<const DayStateStore*>(&store1);
    // Each entry changes one value of a fresh copy, so a value left out of the comparison fails
    // under its own name. A new field of the input needs an entry here.
    const QList<std::pair<const char*, std::function<void(MessageBubbleInput&)>>> changes = {
        {"id", [](auto& b) { b.message.id = QStringLiteral("m2"); }},
        {"role", [](auto& b) { b.message.role = UIMessage::Role::user; }},
        {"parts",
         [](auto& b) { b.message.parts[0] = UIMessage::Part::text(QStringLiteral("t"), "ab"); }},
        {"isSendDisabled", [](auto& b) { b.isSendDisabled = true; }},
        {"inFlight", [](auto& b) { b.inFlight = true; }},
        {"isTurnStreaming", [](auto& b) { b.isTurnStreaming = true; }},
        {"turnDuration", [](auto& b) { b.turnDuration = 12.0; }},
        {"highlightedAnchor", [](auto& b) { b.highlightedAnchor = QStringLiteral("m1"); }},
        {"kept", [](auto& b) { b.keptMemoryCallIds.insert("c"); }},
        {"dismissed", [](auto& b) { b.dismissedMemoryCallIds.insert("c"); }},
        {"undone", [](auto& b) { b.undoneMemoryCallIds.insert("c"); }},
        {"usda", [](auto& b) { b.handledUsdaRecoveryCallIds.insert("c"); }},
        {"cardActions", [](auto& b) { b.cardActions.insert("c", CardActionRecord{}); }},
        {"dayState",
         [&](auto& b) { b.dayState = reinterpret_cast<const DayStateStore*>(&store2); }},
    };
    for (const auto& [name, change] : changes) {
        MessageBubbleInput other = base;
        change(other);
        EXPECT_FALSE(other == base) << name;
    }
    // An unchanged copy must compare equal; without this, a comparison that returns false every
    // time would pass the loop above.
    EXPECT_TRUE(MessageBubbleInput(base) == base);
}

// Adds nothing to the shared world except a suite name of its own.
class ChatScreenModelTest : public ChatScreenWorld {};

TEST_F(ChatScreenModelTest, SendHandsTrimmedTextAndImagesOverAndClearsTheComposer) {
    auto model = makeModel();
    answer(sse({start(), text("t1", "ok")}));
    // Nothing to send: nothing happens, no haptic.
    model->composer().setDraft(QStringLiteral(" \n "));
    // A blank draft is not trimmed or cleared by the attempt; it stays exactly as typed.
    model->composer().sendDraft();
    EXPECT_EQ(model->composer().draft(), QStringLiteral(" \n "));
    EXPECT_TRUE(Haptics::recorded().isEmpty());

    model->composer().setDraft(QStringLiteral("  two eggs \n"));
    model->composer().sendDraft();
    // The composer empties as soon as the message is handed over, before the answer has come.
    EXPECT_EQ(model->composer().draft(), QString());
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.light")});
    ASSERT_TRUE(turnEnded());
    ASSERT_FALSE(day(today).isEmpty());
    EXPECT_EQ(MessageBubbleInput::messageText(day(today).first()), QStringLiteral("two eggs"));
}

TEST_F(ChatScreenModelTest, ImagesGoOutPickedThenCameraThenPasted) {
    auto model = makeModel();
    store->setInFlight(true); // the message waits in the queue, where its files can be read
    // Added in the order pasted, picked, camera. The widths act as labels: 10 and 11 are picked,
    // 20 is the camera's and 30 is pasted.
    model->composer().addImages(Images::pasted, {image(30)});
    model->composer().addImages(Images::picked, {image(10), image(11)});
    model->composer().cameraCaptured(image(20));
    // The index counts within the picked images alone, so this drops the image of width 11.
    model->composer().removeImage(Images::picked, 1);
    model->composer().sendDraft();
    ASSERT_EQ(store->pendingQueue().size(), 1);
    QList<int> widths;
    for (const LocalImage& local : store->pendingQueue().first().localImages)
        widths.append(QImage(local.fileURL.toLocalFile()).width());
    // The order goes by source and not by time of adding, hence 10, 20, 30.
    EXPECT_EQ(widths, (QList<int>{10, 20, 30}));
    EXPECT_TRUE(model->composer().allImages().isEmpty());
    store->setInFlight(false);
}

TEST_F(ChatScreenModelTest, PausedQueueSendsWithTheQueueOnlyWhenATurnCanStart) {
    auto model = makeModel();
    // With a turn marked as running, the message is queued, and the stop then leaves it there with
    // the queue paused.
    store->setInFlight(true);
    store->send(QStringLiteral("queued"), {});
    store->stop();
    ASSERT_TRUE(store->queuePausedAfterStop());

    // A turn running again (or history loading): the new message joins the
    // queue instead of being dropped.
    store->setInFlight(true);
    // The queue is still paused from the stop, but a running turn rules out sending now, so the
    // draft becomes its second entry.
    model->composer().setDraft(QStringLiteral("later"));
    model->composer().sendDraft();
    ASSERT_EQ(store->pendingQueue().size(), 2);
    EXPECT_EQ(store->pendingQueue().last().text, QStringLiteral("later"));
    EXPECT_TRUE(model->composer().draft().isEmpty());

    // Idle: queue and new message go out as one turn.
    store->setInFlight(false);
    answer(sse({start(), text("t1", "ok")}));
    model->composer().setDraft(QStringLiteral("now"));
    model->composer().sendDraft();
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    ASSERT_TRUE(turnEnded());
    // Three messages, one request: the two queued ones and the new one share a single turn.
    EXPECT_EQ(chatPosts(), 1u);
}

TEST_F(ChatScreenModelTest, TextReachesTheDraftByEachPath) {
    auto model = makeModel();
    // The barcode cases below really send, so their turns need an answer.
    answer(sse({start(), text("t1", "ok")}));
    struct Case {
        const char* name;
        QString before;
        std::function<void()> act;
        QString after;
    };
    // Appending trims the old draft and joins with one space, so " eggs \n" and "toast" give "eggs
    // toast". The final text of a live dictation replaces the draft instead and keeps its own
    // spaces.
    const QList<Case> cases = {
        {"append to text", QStringLiteral(" eggs \n"),
         [&] { model->composer().appendToDraft(QStringLiteral("toast")); },
         QStringLiteral("eggs toast")},
        {"append to blank", QStringLiteral("  "),
         [&] { model->composer().appendToDraft(QStringLiteral("toast")); },
         QStringLiteral("toast")},
        {"live text while listening", QStringLiteral("x"),
         [&] {
             // Live text reaches the draft only in the listening phase. Going back to idle
             // afterwards keeps this case from affecting the next one, which expects live text to
             // be ignored.
             voice.setRealtimePhase(ChatVoice::RealtimePhase::listening);
             voice.setLiveText(QStringLiteral("x two eggs"));
             voice.setRealtimePhase(ChatVoice::RealtimePhase::idle);
         },
         QStringLiteral("x two eggs")},
        {"live text while idle", QStringLiteral("x"),
         [&] { voice.setLiveText(QStringLiteral("ignored")); }, QStringLiteral("x")},
        {"final text replaces, untrimmed", QStringLiteral("x"),
         [&] { emit voice.finalTextReady(QStringLiteral(" oats ")); }, QStringLiteral(" oats ")},
        {"blank final text", QStringLiteral("x"),
         [&] { emit voice.finalTextReady(QStringLiteral("  ")); }, QStringLiteral("x")},
        {"barcode final text clears and sends", QStringLiteral("x"),
         [&] { emit voice.finalTextReady(QStringLiteral("12345678 ")); }, QString()},
        {"batch transcript appends", QStringLiteral("eggs"),
         [&] {
             // A batch transcript was not shown in the draft while it was spoken, so it is added
             // to the text already there.
             voice.setTranscribePhase(ChatVoice::TranscribePhase::ready, QStringLiteral("toast"));
         },
         QStringLiteral("eggs toast")},
        {"batch barcode leaves the draft", QStringLiteral("eggs"),
         [&] {
             // The digits are sent on their own and "eggs" stays, whereas a barcode from live
             // dictation clears the draft.
             voice.setTranscribePhase(ChatVoice::TranscribePhase::ready,
                                      QStringLiteral(" 87654321"));
         },
         QStringLiteral("eggs")},
        {"plan prompt fills a blank draft", QStringLiteral(" "),
         [&] { model->composer().seedPlanPrompt(); }, *model->composer().planPrompt()},
        {"plan prompt keeps text", QStringLiteral("mine"),
         [&] { model->composer().seedPlanPrompt(); }, QStringLiteral("mine")},
        {"handed-over draft", QStringLiteral("a"), [&] { host.handOver(QStringLiteral("b")); },
         QStringLiteral("a b")},
    };
    for (const Case& c : cases) {
        model->composer().setDraft(c.before);
        model->composer().setInputFocused(false);
        c.act();
        EXPECT_EQ(model->composer().draft(), c.after) << c.name;
        // Waits out a turn that a barcode case started, so that the next barcode is sent and not
        // queued behind it.
        ASSERT_TRUE(turnEnded());
    }
    // A finished transcript is used up once it is taken: the phase goes back to idle. In the same
    // way, the host's draft is empty after the hand-over.
    EXPECT_EQ(voice.transcribePhase(), ChatVoice::TranscribePhase::idle);
    EXPECT_FALSE(host.draft);
    // Two barcodes went out as their digits.
    QStringList sent;
    // Both barcodes came in with a space at one end, and the user messages hold the bare digits.
    for (const UIMessage& message : day(today))
        if (message.role == UIMessage::Role::user)
            sent.append(MessageBubbleInput::messageText(message));
    EXPECT_EQ(sent, (QStringList{QStringLiteral("12345678"), QStringLiteral("87654321")}));
}

TEST_F(ChatScreenModelTest, UndoOfAQueuedBarcodeRemovesThatRowAndKeepsTheRunningTurn) {
    auto model = makeModel();
    // Gives the day a message that belongs to the other turn, so the test can see whether the undo
    // removes too much.
    store->appendMessage({QStringLiteral("u0"),
                          UIMessage::Role::user,
                          {UIMessage::Part::text(QStringLiteral("t"), QStringLiteral("earlier"))}},
                         today);
    // The running turn forces the barcode into the queue.
    store->setInFlight(true);
    model->dictation().sendAsBarcode(QStringLiteral("12345678"));
    ASSERT_EQ(store->pendingQueue().size(), 1);
    EXPECT_TRUE(model->notices().sentAsBarcodeVisible());

    // While the barcode is still queued, its undo must take back that entry only. Stopping the
    // turn or removing the day's last message would hit something else.
    model->dictation().undoBarcodeSend();
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    EXPECT_TRUE(store->inFlight());  // the other turn goes on
    EXPECT_EQ(day(today).size(), 1); // and its message stays
    // The digits come back as editable text with the field focused, so nothing the user entered is
    // lost.
    EXPECT_EQ(model->composer().draft(), QStringLiteral("12345678"));
    EXPECT_TRUE(model->composer().inputFocused());
    EXPECT_FALSE(model->notices().sentAsBarcodeVisible());
    store->setInFlight(false);
}

TEST_F(ChatScreenModelTest, UndoOfASentBarcodeTakesItsTurnBack) {
    auto model = makeModel();
    answer(sse({start(), text("t1", "ok")}));
    model->dictation().sendAsBarcode(QStringLiteral("12345678"));
    // Nothing else was running, so the barcode started its turn at once; this is the other branch
    // of the undo.
    ASSERT_TRUE(store->inFlight());
    model->dictation().undoBarcodeSend();
    // Here the undo ends the turn and also removes its messages from the day.
    EXPECT_FALSE(store->inFlight());
    EXPECT_TRUE(day(today).isEmpty());
    EXPECT_EQ(model->composer().draft(), QStringLiteral("12345678"));
    // The light impact belongs to the send and the medium one to the undo.
    EXPECT_EQ(Haptics::recorded(),
              (QStringList{QStringLiteral("impact.light"), QStringLiteral("impact.medium")}));
    // The toast's timer, cancelled by the undo, changes nothing later.
    scheduler.advance(ChatNoticesModel::barcodeToastMs);
    EXPECT_FALSE(model->notices().sentAsBarcodeVisible());
}

TEST_F(ChatScreenModelTest, NoticeTimersRestartAndNeverClearANewerShow) {
    auto model = makeModel();
    model->notices().showVoiceError();
    // The second show at 1500 ms replaces the first timer, which would have fired at 2000. The
    // notice is therefore still up at 2500 and gone at 3500.
    scheduler.advance(1500);
    model->notices().showVoiceError(); // restarts its full 2 s
    scheduler.advance(1000);
    EXPECT_TRUE(model->notices().voiceErrorVisible());
    scheduler.advance(1000);
    EXPECT_FALSE(model->notices().voiceErrorVisible());

    // The retry notice holds the user's only copy of what they said: no
    // timer takes it, only a retry or a dismissal.
    voice.setTranscribePhase(ChatVoice::TranscribePhase::failed);
    EXPECT_TRUE(model->notices().transcribeRetryVisible());
    // A whole hour passes, far beyond the time of the short notices.
    scheduler.advance(60 * 60 * 1000);
    EXPECT_TRUE(model->notices().transcribeRetryVisible());
    EXPECT_EQ(voice.clearTranscriptionCalls, 0);
    // Dismissing gives up the recording as well as the notice, so the voice is told to clear it.
    model->notices().dismissTranscribeRetry();
    EXPECT_FALSE(model->notices().transcribeRetryVisible());
    EXPECT_EQ(voice.clearTranscriptionCalls, 1);

    // Tapping it retries.
    voice.setTranscribePhase(ChatVoice::TranscribePhase::failed);
    // A retry hides the notice too but must not clear the recording, which it still needs; the
    // clear count stays at 1.
    model->notices().retryTranscription();
    EXPECT_FALSE(model->notices().transcribeRetryVisible());
    EXPECT_EQ(voice.retryTranscriptionCalls, 1);
    EXPECT_EQ(voice.clearTranscriptionCalls, 1);

    // A recording that moved on another way (a new dictation) takes the
    // notice along; a screen shown later offers a retry still waiting.
    voice.setTranscribePhase(ChatVoice::TranscribePhase::failed);
    // The notice follows the phase: leaving failed hides it, although nobody touched the notice.
    voice.setTranscribePhase(ChatVoice::TranscribePhase::transcribing);
    EXPECT_FALSE(model->notices().transcribeRetryVisible());
    voice.setTranscribePhase(ChatVoice::TranscribePhase::failed);
    // A second screen on the same voice, made while the phase is already failed. It saw no change
    // of phase, so it has to look at the current one when it appears.
    auto later = makeModel();
    EXPECT_FALSE(later->notices().transcribeRetryVisible());
    later->appeared();
    EXPECT_TRUE(later->notices().transcribeRetryVisible());
    EXPECT_EQ(voice.clearTranscriptionCalls, 1);

    // An empty transcript leaves nothing to retry. The model puts the phase back to idle itself,
    // and its notice outlives that change until the timer ends.
    voice.setTranscribePhase(ChatVoice::TranscribePhase::empty);
    EXPECT_TRUE(model->notices().transcribeEmptyVisible());
    EXPECT_EQ(voice.transcribePhase(), ChatVoice::TranscribePhase::idle);
    scheduler.advance(ChatNoticesModel::transcribeEmptyMs);
    EXPECT_FALSE(model->notices().transcribeEmptyVisible());
}

TEST_F(ChatScreenModelTest, HighlightEndsOnlyForTheAnchorThatStartedIt) {
    auto model = makeModel();
    QStringList scrolls;
    QObject::connect(&model->bubbles(), &ChatBubbleActions::scrollRequested,
                     [&](const QString& anchor) { scrolls.append(anchor); });
    // With a part index the anchor is the message id plus the part, "m1#part3"; without one it is
    // the bare message id.
    model->bubbles().scrollToOriginal(QStringLiteral("m1"), 3);
    EXPECT_EQ(model->bubbles().highlightedAnchor(), QStringLiteral("m1#part3"));
    // The first highlight starts at 0 ms and the second at 1000. At 2000 the first one's time is
    // over, yet m2 stays lit, and it goes out by 2200.
    scheduler.advance(1000);
    model->bubbles().scrollToOriginal(QStringLiteral("m2"), std::nullopt);
    scheduler.advance(1000); // the first jump's time is up, not the second's
    EXPECT_EQ(model->bubbles().highlightedAnchor(), QStringLiteral("m2"));
    scheduler.advance(200);
    EXPECT_FALSE(model->bubbles().highlightedAnchor());
    EXPECT_EQ(scrolls, (QStringList{QStringLiteral("m1#part3"), QStringLiteral("m2")}));
}

TEST_F(ChatScreenModelTest, ChatSheetIntentsAndVoiceStart) {
    auto model = makeModel();
    // The intent is set before the sheet opens, because opening is what reads it.
    host.intent = ChatScreenHost::SummonIntent::camera;
    host.setOpen(true);
    EXPECT_TRUE(model->composer().cameraSheetVisible());
    EXPECT_FALSE(model->composer().inputFocused());
    // Used up on opening, so the next opening does not start the camera again.
    EXPECT_FALSE(host.intent);
    model->composer().cameraCancelled();

    host.setOpen(false);
    host.intent = ChatScreenHost::SummonIntent::voice;
    // The voice is started with this text, so that dictation can continue the draft.
    model->composer().setDraft(QStringLiteral("so far"));
    host.setOpen(true);
    EXPECT_FALSE(host.intent);
    EXPECT_EQ(voice.startedWith, QStringList{QStringLiteral("so far")});
    // The stand-in recorder does not start: the screen says so.
    EXPECT_TRUE(model->notices().voiceErrorVisible());

    // Closing takes the focus away. Opening without an intent then puts it in the text field,
    // unlike the camera opening above.
    host.setOpen(false);
    EXPECT_FALSE(model->composer().inputFocused());
    host.setOpen(true);
    EXPECT_TRUE(model->composer().inputFocused());

    voice.micDenied = true;
    model->dictation().startVoiceDictation();
    EXPECT_TRUE(model->dictation().micPermissionBarShown());
    voice.micDenied = false;
    // The permission can change while the app is in the background, so becoming active checks it
    // again, and the banner is gone without a new dictation.
    model->becameActive();
    EXPECT_FALSE(model->dictation().showPermissionBanner());
}

TEST_F(ChatScreenModelTest, CommitOverridesReplaceTheStoreAction) {
    int overrides = 0;
    ChatScreenModel::Options options;
    options.isStandalone = true;
    // Both overrides share one counter, and each action is called once, so the expected total is
    // 2.
    options.onCommitPlanOverride = [&] { ++overrides; };
    options.onCommitAndEatOverride = [&] { ++overrides; };
    auto model = makeModel(options);
    model->bubbles().commitPlan(QStringLiteral("c1"), {});
    model->bubbles().commitAndEat(QStringLiteral("c1"), {});
    EXPECT_EQ(overrides, 2);
    // With an override set, the screen must not send the commit itself; doing both would commit
    // the plan twice.
    EXPECT_TRUE(requestsTo("POST", "/api/tools/commit-meal-plan").empty());
}

TEST_F(ChatScreenModelTest, AmountEditorSavesRemovesAndReloadsTheDay) {
    auto model = makeModel();
    const AmountEditContext context{QStringLiteral("e1"), QStringLiteral("Oat milk"), 200,
                                    std::nullopt, false};
    // A successful save reloads the day, so that request needs an answer as well.
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));

    backend.on("POST", "/api/tools/update-meal-entries",
               FakeBackend::Response::json(200, R"({"ok":true,"updatedCount":1})"));
    // The result is the backend's updatedCount, so a caller can tell a save that changed nothing.
    EXPECT_EQ(await(model->bubbles().saveAmount(context, 250)), 1);
    EXPECT_EQ(
        bodyOf("POST", "/api/tools/update-meal-entries"),
        QJsonDocument::fromJson(R"({"edits":[{"id":"e1","changes":{"amountG":250}}]})").object());
    // The reload is not part of the awaited save, so its request may arrive a little later.
    EXPECT_TRUE(waitUntil([&] { return !requestsTo("GET", "/api/chat/day-state").empty(); }));

    backend.on("POST", "/api/tools/update-meal-entries",
               FakeBackend::Response::json(200, R"({"ok":true})"));
    // An answer without updatedCount counts as 0 changed entries and is not an error.
    EXPECT_EQ(await(model->bubbles().saveAmount(context, 250)), 0);

    backend.on("POST", "/api/tools/update-meal-entries",
               FakeBackend::Response::json(200, R"({"error":"locked"})"));
    // The tools report failure inside a 200 answer. An error field must therefore become a server
    // error, which keeps the status 200 and carries the text as its body.
    const auto error = errorOf<APIError>(model->bubbles().saveAmount(context, 250));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Case::server);
    EXPECT_EQ(error->status(), 200);
    EXPECT_EQ(error->body(), QStringLiteral("locked"));

    backend.on("POST", "/api/tools/delete-meal-entries",
               FakeBackend::Response::json(200, R"({"error":"gone"})"));
    // Removing follows the same rule: "gone" with status 200 is a failure.
    EXPECT_TRUE(errorOf<APIError>(model->bubbles().removeEntry(context)));
    backend.on("POST", "/api/tools/delete-meal-entries",
               FakeBackend::Response::json(200, R"({"ok":true,"deletedCount":1})"));
    await(model->bubbles().removeEntry(context));
    EXPECT_EQ(bodyOf("POST", "/api/tools/delete-meal-entries"),
              QJsonDocument::fromJson(R"({"ids":["e1"]})").object());

    // Marking the food as wrong leaves no amount editor open. The draft gets the start of a
    // sentence, with a trailing space so the user can type on.
    model->bubbles().entryTapped(context);
    model->bubbles().wrongFood(context);
    EXPECT_FALSE(model->bubbles().amountEdit());
    EXPECT_EQ(model->composer().draft(),
              QStringLiteral("The Oat milk entry is wrong, I actually ate "));
}

TEST_F(ChatScreenModelTest, AnAmountSavedAfterTheScreenWentReloadsNothing) {
    auto model = makeModel();
    const AmountEditContext context{QStringLiteral("e1"), QStringLiteral("Oat milk"), 200,
                                    std::nullopt, false};
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
    // Holds the backend's answer back until the screen model has been destroyed. The handler
    // shares ownership, so the gate lives as long as the route does.
    auto gate = std::make_shared<Gate>();
    // The deleter frees nothing; it only opens the gate. It runs on every way out of the test, so
    // a failed assertion cannot leave the handler waiting.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(gate.get(),
                                                         [](Gate* held) { held->open(); });
    backend.on("POST", "/api/tools/update-meal-entries", [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(200, R"({"ok":true,"updatedCount":1})");
    });
    auto save = model->bubbles().saveAmount(context, 250);
    // The request must have reached the backend before the model goes, otherwise the save might be
    // dropped before it was sent.
    ASSERT_TRUE(
        waitUntil([&] { return !requestsTo("POST", "/api/tools/update-meal-entries").empty(); }));
    // Taken as a baseline, so that only loads made after this point count.
    const std::size_t loadsBefore = requestsTo("GET", "/api/chat/day-state").size();
    model.reset();
    gate->open();
    // The save belonged to the model that is gone, so awaiting it throws instead of returning a
    // count.
    EXPECT_THROW(await(std::move(save)), OwnedTaskDropped);
    // Gives an unwanted reload time to show up before the requests are counted again.
    QTest::qWait(100);
    EXPECT_EQ(requestsTo("GET", "/api/chat/day-state").size(), loadsBefore);
}

} // namespace

namespace {

TEST_F(ChatScreenModelTest, PlaceholderPlanPromptAndDayLabelFollowTheShownDay) {
    auto model = makeModel();
    // The hour matters for today's row: at 16:00 the suggestion is dinner and the remaining
    // macros, while the future day gets a plan for the whole day.
    const QDateTime afternoon(QDate(2026, 3, 2), QTime(16, 0));
    manualClock.set(afternoon);
    struct Case {
        QString day;
        QString placeholder;
        std::optional<QString> plan;
        QString label;
    };
    // Past days offer logging and have no plan prompt at all, which is why the prompt is optional.
    const QList<Case> cases = {
        {QStringLiteral("2026-03-02"), QStringLiteral("Plan my dinner"),
         QStringLiteral("Plan my dinner to hit my remaining macros"), QStringLiteral("today")},
        {QStringLiteral("2026-03-01"), QStringLiteral("Log your meals"), std::nullopt,
         QStringLiteral("yesterday")},
        {QStringLiteral("2026-03-03"), QStringLiteral("Plan your meals"),
         QStringLiteral("Plan my whole day to hit my macros"), QStringLiteral("tomorrow")},
        {QStringLiteral("2026-02-20"), QStringLiteral("Log your meals"), std::nullopt,
         DateText::format(QDate(2026, 2, 20), DateText::Style::weekdayDayMonth)},
    };
    for (const Case& c : cases) {
        host.setCurrentDate(c.day);
        EXPECT_EQ(model->composer().placeholder(), c.placeholder) << c.day.toStdString();
        EXPECT_EQ(model->composer().planPrompt(), c.plan) << c.day.toStdString();
        EXPECT_EQ(ChatNoticesModel::relativeDayLabel(c.day, afternoon), c.label)
            << c.day.toStdString();
    }
    // Any other day in the locale's own order.
    for (const auto& [locale, label] :
         {std::pair{QLocale(QLocale::English, QLocale::UnitedStates), "Fri, Feb 20"},
          std::pair{QLocale(QLocale::English, QLocale::UnitedKingdom), "Fri, 20 Feb"},
          std::pair{QLocale(QLocale::German, QLocale::Germany), "Fr., 20. Feb."}}) {
        // The label is worked out on each call, so the locale set for this pass applies to it. The
        // expected texts differ in word order and in punctuation.
        const ScopedLocale scoped(locale);
        EXPECT_EQ(ChatNoticesModel::relativeDayLabel(QStringLiteral("2026-02-20"), afternoon),
                  QString::fromUtf8(label));
    }
}

// A delta flush reaches the screen as one changed row of its day model and
// nothing else: no list-state, error, bubble-input, composer or day-card
// update, so the view redraws the streaming row alone.
TEST_F(ChatScreenModelTest, ADeltaFlushChangesOneRowAndNothingElseOfTheScreen) {
    // Twenty messages take rows 0 to 19, so the streamed answer becomes row 20.
    for (int i = 0; i < 20; ++i)
        store->appendMessage(
            UIMessage{QStringLiteral("m%1").arg(i),
                      i % 2 ? UIMessage::Role::assistant : UIMessage::Role::user,
                      {UIMessage::Part::text(QStringLiteral("t%1").arg(i), QStringLiteral("hi"))}},
            today);
    auto model = makeModel(standaloneOptions());
    // Flushes run only when the test says so, which ties each change to one known flush.
    startAnswerWithHeldFlushes();
    appendToAnswer(QStringLiteral("egg "));
    runHeldFlush(); // the part appears: the list's counts change once

    int screenUpdates = 0;
    // One counter serves all the signals, since not one of them may fire during the flushes.
    auto count = [&] { ++screenUpdates; };
    QObject::connect(model.get(), &ChatScreenModel::listStateChanged, count);
    QObject::connect(model.get(), &ChatScreenModel::errorsChanged, count);
    QObject::connect(model.get(), &ChatScreenModel::dayModelChanged, count);
    QObject::connect(&model->bubbles(), &ChatBubbleActions::bubbleInputsChanged, count);
    QObject::connect(&model->composer(), &ChatComposerModel::controlsChanged, count);
    QObject::connect(&model->composer(), &ChatComposerModel::draftChanged, count);
    QObject::connect(&model->dayCard(), &ChatDayCardModel::cardChanged, count);
    QObject::connect(&model->notices(), &ChatNoticesModel::noticesChanged, count);
    QList<int> changedRows;
    QObject::connect(model->dayModel(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         // Spreads the reported range into single rows, so a flush that announced
                         // rows 0 to 20 would show up as 21 entries.
                         for (int row = from.row(); row <= to.row(); ++row)
                             changedRows.append(row);
                     });
    for (int flush = 0; flush < 3; ++flush) {
        appendToAnswer(QStringLiteral("toast "));
        runHeldFlush();
    }
    // Three flushes, and each reports the answer's row exactly once.
    EXPECT_EQ(changedRows, (QList<int>{20, 20, 20}));
    EXPECT_EQ(screenUpdates, 0);
    EXPECT_EQ(model->listState().messageCount, 21);
}

} // namespace

TEST_F(ChatScreenModelTest, DayCardFollowsTheStandaloneDayRules) {
    using Kind = ChatDayCardModel::Card::Kind;
    const QJsonObject targets{{"kcal", 2000}, {"proteinG", 150}, {"carbsG", 200}, {"fatG", 70}};
    const QJsonArray slotList{QJsonObject{{"slotId", "s-2"},
                                          {"slotType", "meal"},
                                          {"name", "Breakfast"},
                                          {"state", "upcoming"},
                                          {"mealType", "breakfast"}}};
    // Puts a new day behind the route and loads it. Later calls replace the earlier day, so the
    // card can be checked in several states.
    auto serve = [&](const QJsonObject& day) {
        const QByteArray json = QJsonDocument(day).toJson(QJsonDocument::Compact);
        backend.on("GET", "/api/chat/day-state",
                   FakeBackend::Response::json(200, json.toStdString()));
        dayState.load(today);
        // On a second load the state from the first is already there, so isRefreshing is the part
        // that waits for the new day. A failed assertion here leaves only the lambda, not the
        // test.
        ASSERT_TRUE(waitUntil([&] { return !dayState.isRefreshing() && dayState.state(); }));
    };
    // Both screens share the store, the loaded day and the host; only the standalone option
    // differs.
    auto standalone = makeModel(standaloneOptions());
    auto embedded = makeModel();

    EXPECT_EQ(standalone->dayCard().card().kind, Kind::none) << "no day loaded";
    serve({{"date", today}, {"targets", targets}});
    EXPECT_EQ(embedded->dayCard().card().kind, Kind::none) << "only the standalone screen";
    const auto fork = standalone->dayCard().card();
    // A day with targets but no slots and no messages offers the morning choice, with the plan
    // among its gaps.
    EXPECT_EQ(fork.kind, Kind::morningFork);
    EXPECT_TRUE(fork.gaps.contains(DayGap::plan));
    // Dismissing the choice does not empty the card; the checklist takes its place.
    standalone->dayCard().dismissFork();
    EXPECT_EQ(standalone->dayCard().card().kind, Kind::checklist);

    // The checklist's tap puts the gap's prompt into the draft.
    standalone->dayCard().gapTapped(DayGap::weight);
    EXPECT_EQ(standalone->composer().draft(), QStringLiteral("Log my weight"));

    // Another day shown by the app: the day store's day is not it.
    host.setCurrentDate(QStringLiteral("2020-01-01"));
    // The loaded day is still today's, so its card would be wrong for the other date.
    EXPECT_EQ(standalone->dayCard().card().kind, Kind::none);
    host.setCurrentDate(today);

    // Messages hide the empty-day cards, but not the slot queue.
    store->appendMessage(
        UIMessage{QStringLiteral("u1"), UIMessage::Role::user, {UIMessage::Part::text("t", "hi")}},
        today);
    EXPECT_EQ(standalone->dayCard().card().kind, Kind::none);
    // The same day again, now with one slot. The message is still there, but the queue shows all
    // the same.
    serve({{"date", today}, {"targets", targets}, {"slots", slotList}});
    const auto queue = standalone->dayCard().card();
    EXPECT_EQ(queue.kind, Kind::slotQueue);
    ASSERT_EQ(queue.slotList.size(), 1);

    // A hydration error of the shown day hides every card.
    store->setHydrationErrorByDate({{today, ChatStreamError::unauthorized()}});
    // The slots are still loaded at this point; the error outranks them.
    EXPECT_EQ(standalone->dayCard().card().kind, Kind::none);
}

// The slot queue's "start checkup" opens the app's checkup form for the slot
// and the shown day once the day has its checkup fields, and asks in the
// composer otherwise; "edit my day" opens the My day sheet.
TEST_F(ChatScreenModelTest, DayCardCheckupAndEditMyDayReachTheApp) {
    auto model = makeModel();
    // A slot carries a key and a name, and both have to reach the checkup form.
    DaySlotInstance slot;
    slot.name = QStringLiteral("Evening");
    slot.checkupSlotKey = QStringLiteral("evening");
    auto serve = [&](const QJsonObject& day) {
        const QByteArray json = QJsonDocument(day).toJson(QJsonDocument::Compact);
        backend.on("GET", "/api/chat/day-state",
                   FakeBackend::Response::json(200, json.toStdString()));
        dayState.load(today);
        ASSERT_TRUE(waitUntil([&] { return !dayState.isRefreshing() && dayState.state(); }));
    };

    // No day loaded, then a day without checkup fields: the prompt.
    model->dayCard().startCheckup(slot);
    EXPECT_EQ(model->composer().draft(), QStringLiteral("Fill in my checkup for today."));
    EXPECT_TRUE(host.checkupOpened.isEmpty());
    // Emptied so that the next check proves the second call filled the draft by itself, not that
    // the first text was left over.
    model->composer().setDraft(QString());
    serve({{"date", today}});
    model->dayCard().startCheckup(slot);
    EXPECT_EQ(model->composer().draft(), QStringLiteral("Fill in my checkup for today."));
    EXPECT_TRUE(host.checkupOpened.isEmpty());

    model->composer().setDraft(QString());
    // The list of fields is empty, yet the form opens: what counts is that the day has the
    // definitions.
    serve({{"date", today},
           {"checkupFieldDefs", QJsonObject{{"source", "sheet"}, {"fields", QJsonArray{}}}}});
    model->dayCard().startCheckup(slot);
    ASSERT_EQ(host.checkupOpened.size(), 1);
    // The form gets the slot's key, its name and the shown day, in that order.
    EXPECT_EQ(
        host.checkupOpened[0],
        (ValueChatHost::CheckupForm{QStringLiteral("evening"), QStringLiteral("Evening"), today}));
    // The form and the prompt exclude each other, so the draft must stay empty.
    EXPECT_EQ(model->composer().draft(), QString());

    model->dayCard().editDay();
    EXPECT_EQ(host.myDayOpened, 1);
}

TEST_F(ChatScreenModelTest, StagingAReplyFocusesTheFieldAndTheUsdaRecoveryFillsTheDraft) {
    auto model = makeModel();
    const ReplyToData reply{QStringLiteral("a1"), 2, QStringLiteral("assistant"),
                            QStringLiteral("Kiwi, raw"), QStringLiteral("USDA")};
    // The staged reply is held by the store, while the focus belongs to the composer; one call has
    // to set both.
    model->bubbles().stageReply(reply);
    EXPECT_EQ(store->stagedReply(), reply);
    EXPECT_TRUE(model->composer().inputFocused());

    model->composer().setDraft(QStringLiteral("  and  "));
    // Records the call id as handled and adds the suggestion to the draft without sending it. The
    // old draft is trimmed first, so "  and  " leaves a single space before the new text.
    model->bubbles().takeUsdaWayForward(QStringLiteral("c7"),
                                        QStringLiteral("Use the first USDA match"));
    EXPECT_TRUE(store->cards().handledUsdaRecoveryCallIds().contains(QStringLiteral("c7")));
    EXPECT_EQ(model->composer().draft(), QStringLiteral("and Use the first USDA match"));
}
