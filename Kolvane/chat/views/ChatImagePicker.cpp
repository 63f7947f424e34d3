#include "chat/views/ChatImagePicker.h"

#include <QFileDialog>

void FileDialogImagePicker::pickImages(QWidget* parent,
                                       std::function<void(const QStringList&)> done) {
    auto* dialog = new QFileDialog(parent, QObject::tr("Add images"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setMimeTypeFilters({QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                QStringLiteral("image/webp"), QStringLiteral("image/gif"),
                                QStringLiteral("image/bmp")});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
}
