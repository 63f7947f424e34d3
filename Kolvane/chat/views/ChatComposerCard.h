#pragma once

#include <QWidget>

class ChatScreenModel;
class PasteableComposerField;
class QLabel;
class QToolButton;
class RecordingComposerBar;

// The composer card of the chat screen: the attachments strip, the message
// field and the controls (plan, attach, estimate, microphone, send or stop)
// on a rounded glass-like surface; while a dictation runs, the listening
// strip or the recording bar takes the place of the field and the controls.
// It lays out from the screen model's composer and dictation and calls their
// commands. Return sends as the Send control does; Shift+Return starts a line.
class ChatComposerCard : public QWidget {
    Q_OBJECT

public:
    explicit ChatComposerCard(ChatScreenModel& model, QWidget* parent = nullptr);

    PasteableComposerField* field() const { return m_field; }
    QToolButton* slotButton() const { return m_slotButton; }

    // The colours of the field, the listening strip and the plan button, and
    // the attachments drawn again (a colour scheme change).
    void recolor();
    // Everything from the model: the draft, focus, dictation, controls and
    // attachments.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshDraft();
    void refreshFocus();
    void refreshVoice();
    void refreshControls();
    void refreshAttachments();

    ChatScreenModel& m_model;
    QWidget* m_attachments;
    PasteableComposerField* m_field;
    QWidget* m_controls;
    QToolButton* m_planButton;
    QToolButton* m_attachButton;
    QToolButton* m_estimateButton;
    QToolButton* m_micButton;
    QToolButton* m_slotButton;
    QWidget* m_realtime;
    QLabel* m_realtimeLabel;
    RecordingComposerBar* m_recordingBar;
    QString m_attachmentsShown = QStringLiteral("-");
    bool m_syncingDraft = false;
};
