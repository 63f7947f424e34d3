#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ChatScreenHost;
class ChatStreamingStore;
class Clock;

// The chat screen's composer: the draft and its images, whether the field
// has the focus, the image importer and camera sheets, and the slot button
// (send or stop). Drafts handed over by the host and by the other parts of
// the screen (a prompt, a transcript) land here.
class ChatComposerModel : public QObject {
    Q_OBJECT

public:
    enum class Slot {
        send,
        stop,
        none
    };
    enum class ImageList {
        picked,
        camera,
        pasted
    };

    ChatComposerModel(ChatStreamingStore* chat, ChatScreenHost* host, const Clock* clock,
                      QObject* parent = nullptr);

    // Send when there is something to send, stop while the shown day's turn
    // runs, nothing otherwise.
    static Slot slot(const QString& draft, bool hasImages, bool inFlight,
                     const std::optional<QString>& streamingDate, const QString& currentDate);

    Slot slot() const;
    QString placeholder() const;
    std::optional<QString> planPrompt() const;
    // Whether the plan button can act (no turn runs).
    bool planEnabled() const;
    QList<QImage> allImages() const;
    const QList<QImage>& images(ImageList list) const;
    const QString& draft() const { return m_draft; }
    bool inputFocused() const { return m_inputFocused; }
    bool cameraSheetVisible() const { return m_cameraSheetVisible; }
    bool showFileImporter() const { return m_showFileImporter; }

    void setDraft(const QString& text);
    // Replaces the draft and gives the field the focus.
    void replaceDraft(const QString& text);
    void setInputFocused(bool focused);
    void addImages(ImageList list, const QList<QImage>& images);
    void removeImage(ImageList list, int index);
    void sendDraft();
    void stopAssistant();
    void openFileImporter();
    void closeFileImporter();
    void openCamera();
    void cameraCaptured(const QImage& image);
    void cameraCancelled();
    void openEstimate();
    void clearStagedReply();
    // Puts `text` after the draft (a space between) and focuses the field.
    void appendToDraft(const QString& text);
    // The plan prompt into an empty draft, and the focus.
    void seedPlanPrompt();
    // Takes the draft the host hands over, if any.
    void takeHandedOverDraft();

signals:
    void draftChanged();
    void imagesChanged();
    void inputFocusChanged();
    // The importer or the camera sheet opened or closed.
    void sheetsChanged();
    // The slot, the placeholder or the plan button may read differently.
    void controlsChanged();
    // The list should follow to the bottom (the field took the focus).
    void scrollToBottomRequested();

private:
    void clear();
    void focus();

    ChatStreamingStore* m_chat;
    ChatScreenHost* m_host;
    const Clock* m_clock;
    QString m_draft;
    QList<QImage> m_picked;
    QList<QImage> m_pasted;
    QList<QImage> m_camera;
    bool m_inputFocused = false;
    bool m_cameraSheetVisible = false;
    bool m_showFileImporter = false;
};
