#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFileDialog;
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
    FileDialogImagePicker();

    void pickImages(QWidget* parent, std::function<void(const QStringList&)> done) override;

    // The dialog pickImages opens, not yet shown: several existing files, in
    // the folder last chosen from (the user's pictures at first), with every
    // image type the app reads in one filter, selected, before each type's
    // own.
    QFileDialog* makeDialog(QWidget* parent) const;
    // The name filters, that one first.
    static QStringList nameFilters();
    // The folder the next dialog opens in.
    QString folder() const { return *m_folder; }

private:
    // Shared with an open dialog, which may outlive the picker.
    std::shared_ptr<QString> m_folder;
};
