#pragma once

#include <functional>

class AppStore;
class QWidget;
class RealtimeVoiceCoordinator;
class VoiceRecorderStore;

// The dictation indicators the window lays over its content. Each is a layer
// over the whole window that shows itself only while it has something to say.

// The push-to-talk pill, while a recording runs or is paused. A click closes
// the account sheet and the drawer (back to the composer's recording bar);
// its stop button stops and transcribes.
QWidget* makeRecordingPillOverlay(VoiceRecorderStore& store, AppStore& app, QWidget* parent);

// The realtime microphone indicator, while dictation runs and the chat is out
// of sight: its sheet closed and no chat column beside the day
// (`chatInColumn`). A click closes the account sheet and the drawer and opens
// the chat.
QWidget* makeRealtimeMicOverlay(RealtimeVoiceCoordinator& voice, AppStore& app,
                                std::function<bool()> chatInColumn, QWidget* parent);
