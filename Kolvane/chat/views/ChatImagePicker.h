#pragma once

#include <QStringList>

#include <functional>

class QWidget;

// Where the composer's attach button gets image files: a window-modal file
// dialog, replaced in tests.
class ChatImagePicker {
public:
    virtual ~ChatImagePicker() = default;
    // Calls `done` with the chosen files (none when cancelled).
    virtual void pickImages(QWidget* parent, std::function<void(const QStringList&)> done) = 0;
};

class FileDialogImagePicker final : public ChatImagePicker {
public:
    void pickImages(QWidget* parent, std::function<void(const QStringList&)> done) override;
};
