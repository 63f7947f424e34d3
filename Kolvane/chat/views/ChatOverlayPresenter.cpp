/*
 * Opens and closes what the chat lays over itself, by comparing the model's flags with the widgets
 * now open. Three signals, from the composer and the bubble actions, all lead to present(), which
 * opens a widget whose flag is up and skips one already open. Guarded pointers record the amount
 * editor, camera and viewer and turn null once those widgets are deleted; the importer has no
 * widget to watch and uses two booleans instead. Choices made in a sheet go back to the models
 * through callbacks and signals. present() can run many times for one request, so each branch must
 * stay repeatable.
 */
#include "chat/views/ChatOverlayPresenter.h"

#include "chat/ChatScreenModel.h"
#include "chat/MessageImages.h"
#include "chat/views/ChatImagePicker.h"
#include "chat/views/ImageViewerSheet.h"
#include "day/views/AmountEditSheet.h"
#include "ui/CameraPicker.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

ChatOverlayPresenter::ChatOverlayPresenter(ChatScreenModel& model, ChatImagePicker* picker,
                                           QWidget* host)
    : QObject(host)
    , m_model(model)
    , m_host(host)
    , m_picker(picker) {
    // The fallback picker is owned here while m_picker only points at it; a picker passed in stays
    // the caller's and has to outlive this object.
    if (!m_picker) {
        m_ownPicker = std::make_unique<FileDialogImagePicker>();
        m_picker = m_ownPicker.get();
    }
    connect(&m_model.composer(), &ChatComposerModel::sheetsChanged, this,
            &ChatOverlayPresenter::present);
    connect(&m_model.bubbles(), &ChatBubbleActions::viewerChanged, this,
            &ChatOverlayPresenter::present);
    connect(&m_model.bubbles(), &ChatBubbleActions::amountEditChanged, this,
            &ChatOverlayPresenter::present);
}

// Defined here, where ChatImagePicker is complete: the header only forward declares it, and
// std::unique_ptr needs the full type to delete it.
ChatOverlayPresenter::~ChatOverlayPresenter() = default;

void ChatOverlayPresenter::importImages() {
    // Raised before the picker is called, because a picker that answers at once clears it inside
    // the call; raising it afterwards would leave the importer marked open for good.
    m_importerOpen = true;
    m_picker->pickImages(
        m_host, [self = QPointer<ChatOverlayPresenter>(this)](const QStringList& files) {
            // The picker may belong to the caller and answer after this object has gone, so the
            // guarded pointer is tested before anything is touched.
            if (!self)
                return;
            self->m_importerOpen = false;
            QList<QImage> images;
            for (const QString& file : files) {
                QImage image(file);
                // A file that does not decode gives a null image and is dropped without a message;
                // with three files of which one is unreadable, two images are added.
                if (!image.isNull())
                    images.append(image);
            }
            // The request is lowered before the images go in, so a present() set off by
            // addImages() does not find it still standing with no importer open. An empty file
            // list takes the same path and still closes the importer.
            self->m_model.composer().closeFileImporter();
            self->m_model.composer().addImages(ChatComposerModel::ImageList::picked, images);
        });
}

void ChatOverlayPresenter::present() {
    ChatComposerModel& composer = m_model.composer();
    ChatBubbleActions& bubbles = m_model.bubbles();
    if (composer.showFileImporter() && !m_importerOpen && !m_importerQueued) {
        // One importer at a time, opened after the event that asked for it;
        // every later refresh while it is open leaves it alone.
        m_importerQueued = true;
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<ChatOverlayPresenter>(this)] {
                if (!self)
                    return;
                // Cleared first, whether or not the importer then opens; left up, it would block
                // every later request. The request is read again below because it may have been
                // withdrawn while this call waited in the queue.
                self->m_importerQueued = false;
                if (self->m_model.composer().showFileImporter() && !self->m_importerOpen)
                    self->importImages();
            },
            Qt::QueuedConnection);
    }
    if (composer.cameraSheetVisible() && !m_camera) {
        // One camera at a time; its photo or its cancel closes the sheet.
        QPointer<ChatComposerModel> model(&composer);
        auto* camera = new CameraPicker({[model](const QImage& photo) {
                                             if (model)
                                                 model->cameraCaptured(photo);
                                         },
                                         [model] {
                                             if (model)
                                                 model->cameraCancelled();
                                         }},
                                        m_host);
        m_camera = camera;
        camera->open();
    }
    if (bubbles.amountEdit() && !m_amountDialog) {
        // Copied, and captured by value below, so that saving, removing or reporting the wrong
        // food acts on the entry the sheet was opened for, even if the model's amountEdit() has
        // changed or been emptied since.
        const AmountEditContext edited = *bubbles.amountEdit();
        AmountEditSheet::Fields fields;
        fields.context = edited;
        fields.onSave = [this, edited](qint64 grams) {
            return m_model.bubbles().saveAmount(edited, grams);
        };
        fields.onRemove = [this, edited] { return m_model.bubbles().removeEntry(edited); };
        auto* sheet = new AmountEditSheet(AmountEditModel::forSheet(fields));
        connect(sheet, &AmountEditSheet::wrongFoodRequested, this,
                [this, edited] { m_model.bubbles().wrongFood(edited); });
        // A sheet of the window, not a window of its own.
        QDialog* dialog = SheetOverlay::present(sheet, m_host, QStringLiteral("AmountEditDialog"),
                                                QSize(360, 260));
        connect(sheet, &AmountEditSheet::closeRequested, dialog, &QDialog::close);
        // Tied to the dialog's destruction, so the model's edit is cleared whichever way the
        // dialog went. With the model as receiver, Qt drops the connection if the model goes
        // first.
        connect(dialog, &QObject::destroyed, &bubbles, &ChatBubbleActions::closeAmountEdit);
        m_amountDialog = dialog;
    } else if (!bubbles.amountEdit() && m_amountDialog) {
        m_amountDialog->close();
    }
    if (bubbles.viewerVisible() && !m_viewerDialog) {
        // With decoded images at hand the viewer is a page that can move between all the URLs;
        // without them a plain dialog shows just the selected picture.
        if (ChatDecodedImages* decoded = m_model.decodedImages()) {
            // A full-window page over the whole window, above everything.
            QWidget* top = m_host->window();
            ImageViewerSheet::Fields fields;
            fields.urls = bubbles.viewerURLs();
            fields.selection = bubbles.viewerIndex();
            auto* sheet = new ImageViewerSheet(fields, decoded, top);
            connect(sheet, &ImageViewerSheet::selectionChanged, &bubbles,
                    &ChatBubbleActions::setViewerIndex);
            // Dismissing only lowers the model's flag; the page itself is closed by the last
            // branch of present() once the flag is down.
            connect(sheet, &ImageViewerSheet::dismissRequested, &bubbles,
                    &ChatBubbleActions::closeViewer);
            sheet->setObjectName(QStringLiteral("ImageViewer"));
            // Closing deletes the page, which empties m_viewerDialog and so allows the viewer to
            // be opened again.
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->setGeometry(top->rect());
            // Repeating this on each opening is harmless: Qt keeps one registration for the same
            // filter object and moves it to the front.
            top->installEventFilter(this); // the page follows the window's size
            sheet->show();
            sheet->raise();
            sheet->setFocus();
            m_viewerDialog = sheet;
        } else {
            auto* dialog = new QDialog(m_host);
            dialog->setObjectName(QStringLiteral("ImageViewer"));
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            auto* layout = new QVBoxLayout(dialog);
            auto* picture = new QLabel(dialog);
            picture->setAlignment(Qt::AlignCenter);
            // value() gives an empty reference for an index outside the list, where operator[]
            // would assert.
            const QString reference = bubbles.viewerURLs().value(bubbles.viewerIndex());
            if (const auto image = m_model.images().image(reference))
                picture->setPixmap(QPixmap::fromImage(*image).scaled(640, 640, Qt::KeepAspectRatio,
                                                                     Qt::SmoothTransformation));
            else
                picture->setText(tr("This image can't be shown."));
            layout->addWidget(picture);
            connect(dialog, &QObject::destroyed, &bubbles, &ChatBubbleActions::closeViewer);
            m_viewerDialog = dialog;
            dialog->open();
        }
    } else if (!bubbles.viewerVisible() && m_viewerDialog) {
        m_viewerDialog->close();
    }
}

bool ChatOverlayPresenter::eventFilter(QObject* watched, QEvent* event) {
    // The filter stays on the window after the viewer closes, hence the null test. The parent test
    // picks out the full-window page, a child of the window, from the fallback dialog, a child of
    // the host. The event is passed on, so the window still handles its own resize.
    if (watched == m_host->window() && event->type() == QEvent::Resize && m_viewerDialog &&
        m_viewerDialog->parentWidget() == m_host->window())
        m_viewerDialog->setGeometry(m_host->window()->rect());
    return QObject::eventFilter(watched, event);
}
