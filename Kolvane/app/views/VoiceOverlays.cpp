/*
 * Builds two overlay layers that mirror voice state and turn clicks into app navigation. Each
 * function wraps an indicator widget in an IndicatorLayer and defines a refresh lambda that copies
 * the current state into the indicator's fields, then decides whether the layer shows. State
 * signals run refresh again, with the layer as context, so those connections end when the layer is
 * destroyed. Clicks travel the other way, from the indicator to the stores.
 */
#include "app/views/VoiceOverlays.h"

#include "app/state/AppStore.h"
#include "shell/SheetRequests.h"
#include "voice/RealtimeVoiceCoordinator.h"
#include "voice/VoiceRecorderStore.h"
#include "voice/views/IndicatorLayer.h"
#include "voice/views/RealtimeMicIndicator.h"
#include "voice/views/RecordingIndicatorPill.h"

#include <QPointer>

QWidget* makeRecordingPillOverlay(VoiceRecorderStore& store, AppStore& app, QWidget* parent) {
    auto* pill = new RecordingIndicatorPill({});
    auto* layer = new IndicatorLayer(pill, IndicatorLayer::Placement::topCenter, parent);
    layer->setObjectName(QStringLiteral("RecordingPillLayer"));
    // The lambda may outlive the recorder store, so it holds a QPointer, which turns null when the
    // store is destroyed.
    QPointer<VoiceRecorderStore> guarded(&store);
    const auto refresh = [layer, pill, guarded] {
        if (!guarded)
            return;
        using Kind = VoiceRecorderStore::State::Kind;
        const Kind kind = guarded->state().kind;
        RecordingIndicatorPill::Fields fields;
        fields.state = kind == Kind::recording ? RecordingIndicatorPill::State::recording
                       : kind == Kind::paused  ? RecordingIndicatorPill::State::paused
                                               : RecordingIndicatorPill::State::other;
        fields.elapsedMs = guarded->elapsedMs();
        pill->setFields(std::move(fields));
        // Shown after the fields are set, so the pill appears with current values. A paused
        // recording keeps it visible; a kind mapped to State::other hides it.
        layer->setShown(kind == Kind::recording || kind == Kind::paused);
    };
    // The pill's "tap to resume" only brings the composer back: there is no
    // resume of the user's own; the system resumes a paused recording.
    QObject::connect(pill, &RecordingIndicatorPill::tapped, &app, [&app] {
        SheetRequests(&app).close(ShellSheet::account);
        app.setDrawerOpen(false);
    });
    QObject::connect(pill, &RecordingIndicatorPill::stopRequested, &store,
                     [&store] { store.stopAndTranscribe(); });
    QObject::connect(&store, &VoiceRecorderStore::stateChanged, layer, refresh);
    QObject::connect(&store, &VoiceRecorderStore::elapsedChanged, layer, refresh);
    // The signals report later changes only; this call picks up a recording already running when
    // the overlay is built.
    refresh();
    return layer;
}

QWidget* makeRealtimeMicOverlay(RealtimeVoiceCoordinator& voice, AppStore& app,
                                std::function<bool()> chatInColumn, QWidget* parent) {
    auto* indicator = new RealtimeMicIndicator({});
    auto* layer = new IndicatorLayer(indicator, IndicatorLayer::Placement::bottomLeading, parent);
    layer->setObjectName(QStringLiteral("RealtimeMicLayer"));
    QPointer<RealtimeVoiceCoordinator> guarded(&voice);
    // Refresh reads AppStore through this plain pointer, so the store must outlive the layer.
    AppStore* store = &app;
    const auto refresh = [layer, indicator, guarded, store, chatInColumn] {
        if (!guarded)
            return;
        RealtimeMicIndicator::Fields fields;
        switch (guarded->phase()) {
        case RealtimeVoiceCoordinator::Phase::idle:
            fields.phase = RealtimeMicIndicator::Phase::idle;
            break;
        case RealtimeVoiceCoordinator::Phase::listening:
            fields.phase = RealtimeMicIndicator::Phase::listening;
            break;
        case RealtimeVoiceCoordinator::Phase::finalizing:
            fields.phase = RealtimeMicIndicator::Phase::finalizing;
            break;
        }
        indicator->setFields(std::move(fields));
        // An empty chatInColumn counts as no column; calling an empty std::function would throw.
        // In the listening phase with the sheet closed and chatInColumn returning true, chatShown
        // is true and the layer stays hidden.
        const bool chatShown = store->chatSheetOpen() || (chatInColumn && chatInColumn());
        layer->setShown(guarded->phase() != RealtimeVoiceCoordinator::Phase::idle && !chatShown);
    };
    QObject::connect(indicator, &RealtimeMicIndicator::tapped, &app, [&app] {
        SheetRequests(&app).close(ShellSheet::account);
        app.setDrawerOpen(false);
        app.setChatSheetOpen(true);
    });
    QObject::connect(&voice, &RealtimeVoiceCoordinator::phaseChanged, layer, refresh);
    // Opening or closing the chat sheet changes visibility even when the phase stays the same.
    QObject::connect(&app, &AppStore::chatSheetOpenChanged, layer, refresh);
    refresh();
    return layer;
}
