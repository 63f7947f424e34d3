#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class ChatImagePicker;
class ChatScreenModel;

// What the chat screen opens over itself from its model's flags: the file
// importer (one at a time, after the event that asked for it), the camera
// sheet, the amount editor of a logged entry and the image viewer (a page
// over the whole window that follows its size). Each closes when its flag
// goes, and its own close clears the flag.
class ChatOverlayPresenter : public QObject {
    Q_OBJECT

public:
    // `picker` null: the file dialog. `host` parents the sheets.
    ChatOverlayPresenter(ChatScreenModel& model, ChatImagePicker* picker, QWidget* host);
    ~ChatOverlayPresenter() override;

    // Opens or closes each sheet as the model's flags stand.
    void present();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void importImages();

    ChatScreenModel& m_model;
    QWidget* m_host;
    std::unique_ptr<ChatImagePicker> m_ownPicker;
    ChatImagePicker* m_picker;
    QPointer<QWidget> m_amountDialog;
    QPointer<QWidget> m_camera; // the camera sheet while it is open
    QPointer<QWidget> m_viewerDialog;
    bool m_importerOpen = false;
    bool m_importerQueued = false;
};
