/*
 * Opens a file dialog for images and hands the chosen paths to a callback. nameFilters decides
 * which types are offered, makeDialog builds the dialog around them, and pickImages shows it
 * without blocking and reports once it closes. The folder of the last choice lives in a shared
 * string, which later dialogs start from.
 */
#include "chat/views/ChatImagePicker.h"

#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace {

// The image types the composer offers, in this order, as far as the image
// reader here can decode them.
const char* const offeredTypes[] = {"image/jpeg", "image/png", "image/webp", "image/gif",
                                    "image/bmp"};

QString startFolder() {
    // The platform may name a pictures folder that does not exist, so it is checked before use.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

} // namespace

FileDialogImagePicker::FileDialogImagePicker()
    : m_folder(std::make_shared<QString>(startFolder())) {}

QStringList FileDialogImagePicker::nameFilters() {
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    const QMimeDatabase mimes;
    QStringList each;
    QStringList patterns;
    for (const char* name : offeredTypes) {
        if (!readable.contains(QByteArray(name)))
            continue;
        const QMimeType type = mimes.mimeTypeForName(QString::fromLatin1(name));
        if (!type.isValid() || type.globPatterns().isEmpty())
            continue;
        each << type.filterString();
        patterns << type.globPatterns();
    }
    patterns.removeDuplicates();
    // The joint filter is there even when no type qualified, so makeDialog can call first() on the
    // result.
    return QStringList{QObject::tr("Images (%1)").arg(patterns.join(QLatin1Char(' ')))} + each;
}

QFileDialog* FileDialogImagePicker::makeDialog(QWidget* parent) const {
    auto* dialog = new QFileDialog(parent, QObject::tr("Add images"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = nameFilters();
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
    // The remembered folder may have been removed since it was stored; the start folder then
    // stands in.
    QString folder = *m_folder;
    if (!QDir(folder).exists())
        folder = startFolder();
    dialog->setDirectory(folder);
    return dialog;
}

void FileDialogImagePicker::pickImages(QWidget* parent,
                                       std::function<void(const QStringList&)> done) {
    QFileDialog* dialog = makeDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    std::shared_ptr<QString> folder = m_folder;
    // filesSelected arrives before finished, so the first handler stores the paths here and the
    // second reads them. Both handlers share ownership, because pickImages has returned by then.
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen, folder](const QStringList& files) {
                         *chosen = files;
                         if (!files.isEmpty())
                             *folder = QFileInfo(files.first()).absolutePath();
                     });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, chosen](int result) {
        done(result == QDialog::Accepted ? *chosen : QStringList());
    });
    dialog->open();
}
