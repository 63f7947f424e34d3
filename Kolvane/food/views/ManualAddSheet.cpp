/*
 * Builds the sheet for adding foods and keeps it in step with a ManualAddSheetModel. Typing, AI
 * search and photos go to the model, and its signals come back through applyStatus(), applyTerms()
 * and applyFocus(), which read the state afresh. The body shows either the result list or the list
 * parsed from an AI search, with the add button in a footer below. The add button only asks for
 * the sheet to close; the end of the dialog is what tells the model, by way of the connections
 * made in present(). A photo passes from the source chooser to the camera or the picker and then
 * to the model.
 */
#include "food/views/ManualAddSheet.h"

#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/ParsedFoodSearchList.h"
#include "chat/views/ChatImagePicker.h"
#include "food/views/FoodViewPieces.h"
#include "food/views/ManualAddResultList.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/CameraPicker.h"
#include "ui/KeyboardPolicy.h"
#include "ui/MessageSheet.h"
#include "ui/ModalScaffold.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"
#include "ui/TransferableImage.h"

#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The rounded field the search row sits on.
class SearchBox : public QWidget {
public:
    explicit SearchBox(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(46);
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        painter.fillPath(shape, ThemedColor(PulseColor::PulseBg).resolve());
        painter.strokePath(shape, QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
        // The symbol is 21.25 square, 12 from the left, and centred in the height of 46, so its
        // top is at 12.375. The constructor's left margin for the search row is built from the
        // same numbers.
        const qreal side = 17 * 1.25;
        TemplateImage::paint(painter, TemplateImage::symbolPath(QStringLiteral("magnifyingglass")),
                             QRectF(12, (height() - side) / 2.0, side, side),
                             ThemedColor(PulseColor::PulseInkMute).resolve());
    }
};

// The attached photo, 34 points square with rounded corners.
class Thumbnail : public QWidget {
public:
    Thumbnail(ManualAddSheetModel* model, QWidget* parent)
        : QWidget(parent)
        , m_model(model) {
        // The widget is 6 larger than the photo each way. The photo sits at the lower left, and
        // the strip above and to the right of it makes room for the remove button's overhang.
        setFixedSize(40, 40);
        setObjectName(QStringLiteral("photoThumbnail"));
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Read from the model at each paint, so a new photo needs only an update(), which
        // applyStatus() requests. Without a photo nothing is drawn.
        const QImage& image = m_model->thumbnail();
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(0, 6, 34, 34);
        QPainterPath shape;
        shape.addRoundedRect(box, 4, 4);
        // The clip is lifted again before the outline is drawn; under it the outer half of the
        // line would be cut away.
        painter.save();
        painter.setClipPath(shape);
        // Scaled to fill: the shorter side fits, the rest is cut.
        const QSizeF scaled =
            QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // Centres the scaled photo on the box. A photo of 400 by 300 becomes about 45.3 by 34 and
        // starts at x -5.7 and y 6, so the same amount is cut at the left and right.
        const QRectF target(box.center().x() - scaled.width() / 2,
                            box.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height());
        painter.drawImage(target, image);
        painter.restore();
        painter.strokePath(shape, QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
    }

private:
    ManualAddSheetModel* m_model;
};

} // namespace

// Makes all widgets first, then the connections, and at the end takes over the state the model
// already has. The picker may be null; pickFromLibrary() then uses a file dialog.
ManualAddSheet::ManualAddSheet(ManualAddSheetModel* model, ChatImagePicker* picker, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_picker(picker) {
    setObjectName(QStringLiteral("ManualAddSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header: the search row and the controls row.
    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(14, 24, 14, 12);
    headerLayout->setSpacing(12);
    auto* box = new SearchBox(header);
    auto* search = new QHBoxLayout(box);
    // The left margin keeps the text clear of the painted magnifying glass: 12 before it, 21.25
    // for the symbol and 8 after it, cut to 41 as a whole number.
    search->setContentsMargins(12 + 17 * 1.25 + 8, 0, 12, 0);
    search->setSpacing(8);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("searchField"));
    FoodViewPieces::themeField(m_field);
    m_field->setPlaceholderText(tr("Add a food, or describe it"));
    m_field->setAccessibleName(tr("Add a food, or describe it"));
    m_field->setFont(PulseFont::regular17());
    m_field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // QLineEdit has no signal for gaining or losing the focus, so eventFilter() passes both on to
    // the model.
    m_field->installEventFilter(this);
    search->addWidget(m_field, 1);
    m_spinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.8, box);
    m_spinner->hide();
    search->addWidget(m_spinner);
    headerLayout->addWidget(box);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    FoodSymbolButton::Look photoLook;
    photoLook.symbolPath = FoodViewPieces::symbolPath(QStringLiteral("camera"));
    photoLook.symbolSize = 14 * 1.25;
    photoLook.text = tr("Photo");
    photoLook.font = PulseFont::regular14();
    photoLook.color = PulseColor::PulseInkSoft;
    photoLook.horizontalPadding = 8;
    photoLook.fixedHeight = 32;
    m_photo = new FoodSymbolButton(photoLook, header);
    m_photo->setObjectName(QStringLiteral("photoButton"));
    m_photo->setAccessibleName(tr("Photo"));
    controls->addWidget(m_photo);

    m_thumbnail = new Thumbnail(m_model, header);
    FoodSymbolButton::Look removeLook;
    removeLook.symbolPath = FoodViewPieces::symbolPath(QStringLiteral("xmark.circle.fill"));
    removeLook.symbolSize = 15 * 1.25;
    removeLook.color = PulseColor::PulseInk;
    removeLook.backdrop = PulseColor::PulseBg;
    // A child of the thumbnail, so it appears and disappears with the photo and needs no handling
    // of its own in applyStatus().
    m_removePhoto = new FoodSymbolButton(removeLook, m_thumbnail);
    m_removePhoto->setObjectName(QStringLiteral("removePhoto"));
    m_removePhoto->setAccessibleName(tr("Remove photo"));
    // The left edge is 34 - 19 + 6 = 21 and the right edge 40, the full width of the thumbnail.
    // The button thus reaches 6 beyond the photo at the top and at the right without being
    // clipped.
    m_removePhoto->setGeometry(34 - 19 + 6, 0, 19, 19);
    m_removePhoto->raise();
    m_thumbnail->hide();
    controls->addWidget(m_thumbnail);
    controls->addStretch(1);

    FoodSymbolButton::Look aiLook;
    aiLook.symbolPath = TemplateImage::symbolPath(QStringLiteral("sparkles"));
    aiLook.symbolSize = 13 * 1.25;
    aiLook.text = tr("AI search");
    aiLook.font = PulseFont::makeSystem(14, PulseFont::semibold);
    aiLook.color = PulseColor::PulseInkQuiet;
    aiLook.horizontalPadding = 8;
    aiLook.fixedHeight = 32;
    m_aiSearch = new FoodSymbolButton(aiLook, header);
    m_aiSearch->setObjectName(QStringLiteral("aiSearchButton"));
    m_aiSearch->setAccessibleName(tr("AI search"));
    controls->addWidget(m_aiSearch);
    headerLayout->addLayout(controls);
    outer->addWidget(header);

    // The scroll area: the result list (or the parsed list), the error line
    // and the add button.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("manualAddScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet's own background shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    // The order in this column matters: the result list is item 0, and applyTerms() inserts the
    // parsed list as item 1, above the error line.
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(14, 0, 14, 16);
    m_column->setSpacing(12);
    m_results = new ManualAddResultList(m_model, body);
    m_column->addWidget(m_results);
    m_error = new PulseLabel(QString(), body);
    m_error->setObjectName(QStringLiteral("errorLine"));
    m_error->setFont(PulseFont::regular14());
    m_error->setColor(PulseColor::PulseBad);
    m_error->setWordWrap(true);
    m_error->hide();
    m_column->addWidget(m_error);
    // Takes up the spare height, so that a short list stays at the top.
    m_column->addStretch(1);
    scroll->setWidget(body);
    body->setAutoFillBackground(false); // setWidget turned it on
    // Down in the search field goes into the list, and Up and Down from row
    // to row.
    KeyboardPolicy::setArrowList(body, m_field);
    outer->addWidget(scroll, 1);
    // The add button stays in view under the list, however long the
    // selection grows; Return typed in a gram box presses it.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("addFoodFooter"));
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(14, 8, 14, 16);
    m_add = new CardButton(footer);
    m_add->setObjectName(QStringLiteral("addFoodButton"));
    CardButton::Look look;
    look.font = PulseFont::heavy15();
    look.textColor = ThemedColor::white();
    look.fill = PulseColor::PulseBlue;
    look.cornerRadius = 14;
    look.fixedHeight = 48;
    m_add->setLook(look);
    footerLayout->addWidget(m_add);
    outer->addWidget(footer);
    KeyboardPolicy::setPrimaryAction(this, m_add);

    // textEdited leaves out changes made by setText(), so a query that comes from the model is not
    // sent back to it as if it had been typed.
    connect(m_field, &QLineEdit::textEdited, m_model, &ManualAddSheetModel::setQuery);
    // Return means two things in this sheet: here it starts the AI search, elsewhere it presses
    // the add button. The field is marked so that its own handler gets the key.
    KeyboardPolicy::setOwnsReturn(m_field);
    // The model is the context object as well, so the connection ends with it and the captured
    // pointer is not used afterwards.
    connect(m_field, &QLineEdit::returnPressed, m_model,
            [model = m_model] { model->runAISearch(); });
    connect(m_aiSearch, &QAbstractButton::clicked, m_model,
            [model = m_model] { model->runAISearch(); });
    connect(m_photo, &QAbstractButton::clicked, this, &ManualAddSheet::chooseSource);
    connect(m_removePhoto, &QAbstractButton::clicked, m_model, &ManualAddSheetModel::removePhoto);
    // No food is added here. The request closes the dialog, whose finished signal reaches the
    // model's disappeared(), the same path as for the close button in the title bar.
    connect(m_add, &QAbstractButton::clicked, this, &ManualAddSheet::dismissRequested);
    connect(m_model, &ManualAddSheetModel::queryChanged, this, [this] {
        // Typing changes the query too, and the text is then already right. Setting it again would
        // move the cursor to the end after each letter.
        if (m_field->text() != m_model->query())
            m_field->setText(m_model->query());
    });
    connect(m_model, &ManualAddSheetModel::statusChanged, this, &ManualAddSheet::applyStatus);
    // The add button's title and visibility are read in applyStatus(), so a changed result list
    // has to run it too.
    connect(m_model, &ManualAddSheetModel::resultsChanged, this, &ManualAddSheet::applyStatus);
    connect(m_model, &ManualAddSheetModel::termsChanged, this, &ManualAddSheet::applyTerms);
    connect(m_model, &ManualAddSheetModel::fieldFocusedChanged, this, &ManualAddSheet::applyFocus);
    // The signals tell of later changes only, so a model that already has a query, a photo or a
    // parsed list is brought in by these direct calls.
    m_field->setText(m_model->query());
    applyTerms();
    applyStatus();
}

ManualAddSheet::~ManualAddSheet() = default;

// Shows the sheet and returns its dialog without waiting for it to close. The model must be on the
// heap and passes to the dialog, so the caller must not delete it or use it once the dialog is
// gone.
QDialog* ManualAddSheet::present(ManualAddSheetModel* model, ChatImagePicker* picker,
                                 QWidget* presenter) {
    auto* content = new ManualAddSheet(model, picker);
    ModalScaffold::Config config;
    config.title = tr("Add food");
    config.titleDisplayMode = TitleDisplayMode::inlineTitle;
    config.leading = ModalBarSlot::none();
    // The close button's callback is held by the scaffold's configuration and checks that the
    // sheet still exists before it emits.
    QPointer<ManualAddSheet> sheet = content;
    config.trailing = ModalBarSlot::close([sheet] {
        if (sheet)
            emit sheet->dismissRequested();
    });
    config.detents = {PresentationDetent::large};
    config.dragIndicator = Visibility::visible;
    config.wrapsNavigationStack = true;
    auto* scaffold = new ModalScaffold(config, content);
    QDialog* dialog = scaffold->presentAsSheet(presenter);
    dialog->setObjectName(QStringLiteral("ManualAddSheetDialog"));
    // From here on the dialog owns the model: it lives long enough to receive finished and is
    // destroyed together with the dialog.
    model->setParent(dialog);
    // Every way the sheet ends passes through finished exactly once.
    connect(content, &ManualAddSheet::dismissRequested, dialog, &QDialog::accept);
    connect(dialog, &QDialog::finished, model, &ManualAddSheetModel::disappeared);
    // Called only after finished is connected, so an appeared() is not left without its
    // disappeared().
    model->appeared();
    return dialog;
}

QAbstractButton* ManualAddSheet::photoButton() const {
    return m_photo;
}

QAbstractButton* ManualAddSheet::aiSearchButton() const {
    return m_aiSearch;
}

QAbstractButton* ManualAddSheet::removePhotoButton() const {
    return m_removePhoto;
}

// Only listens: the result is that of the base class, so the field still handles its focus events
// itself.
bool ManualAddSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            m_model->setFieldFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_model->setFieldFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

// Works in one direction: the model can bring the focus into the field, but a false value does not
// take it away. The check for existing focus ends the circle in which gaining the focus sets the
// model's flag, which signals back here.
void ManualAddSheet::applyFocus() {
    if (m_model->fieldFocused() && !m_field->hasFocus())
        m_field->setFocus(Qt::OtherFocusReason);
}

// Sets every status-dependent widget from the model's present state and keeps nothing of its own,
// so it can run after any signal and as often as needed.
void ManualAddSheet::applyStatus() {
    m_spinner->setVisible(m_model->searching() || m_model->uploading());
    m_photo->setEnabled(!m_model->uploading());
    m_thumbnail->setVisible(!m_model->thumbnail().isNull());
    // A photo that replaces another leaves the visibility as it was, so the repaint has to be
    // asked for.
    m_thumbnail->update();

    const bool input = m_model->hasSearchInput();
    // A copy of the current look with only the colour changed, so that symbol, text and sizes set
    // in the constructor stay as they are.
    FoodSymbolButton::Look ai = m_aiSearch->look();
    ai.color = input ? PulseColor::PulseBlue : PulseColor::PulseInkQuiet;
    m_aiSearch->setLook(ai);
    // Colour and enabled state differ on purpose of the conditions: with input and a search under
    // way the button keeps the active colour but cannot be clicked.
    m_aiSearch->setEnabled(input && !m_model->searching());

    const std::optional<QString>& error = m_model->errorText();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());

    const bool adds = m_model->showsAddButton();
    m_add->setText(m_model->addButtonTitle());
    m_add->setAccessibleName(m_model->addButtonTitle());
    m_add->setVisible(adds);
    // The parent is the footer. Hiding it as well gives its margins, 8 above and 16 below, back to
    // the scroll area along with the button's 48.
    m_add->parentWidget()->setVisible(adds);
}

// Switches between the result list and the parsed list. The parsed view is made anew at each
// change of terms, since it is bound to one parsed model, while the result list is only hidden and
// goes on following the model.
void ManualAddSheet::applyTerms() {
    if (m_parsed) {
        // The old view may be the place the change came from, so it is not deleted on the spot. It
        // is hidden at once because the deletion waits for the event loop.
        m_parsed->hide();
        m_parsed->deleteLater();
        m_parsed = nullptr;
    }
    ParsedFoodSearchListModel* parsed = m_model->parsedList();
    m_results->setVisible(parsed == nullptr);
    if (parsed) {
        m_parsed = new ParsedFoodSearchList(parsed, m_results->parentWidget());
        // Position 1 is directly after the result list, which is hidden at this point but still
        // holds position 0.
        m_column->insertWidget(1, m_parsed);
    }
    applyStatus();
}

// Asks where the photo should come from. The answer arrives later through the finished signal, and
// while a chooser is open further clicks do nothing.
void ManualAddSheet::chooseSource() {
    if (m_chooser)
        return;
    auto* alert = new MessageSheet(tr("Add a photo"), QString(),
                                   {{tr("Take Photo"), MessageSheet::Role::secondary},
                                    {tr("Choose from Library"), MessageSheet::Role::secondary},
                                    {tr("Cancel"), MessageSheet::Role::cancel}});
    alert->setObjectName(QStringLiteral("photoSourceChooser"));
    // After the chooser has gone, so that only one dialog shows at a time.
    connect(alert, &MessageSheet::finished, this, [this](int answer) {
        // Cleared for every answer, also for a cancel, so that the photo button can open a chooser
        // again.
        m_chooser.clear();
        // The answer is matched to the order of the buttons above: 0 takes a photo, 1 opens the
        // library, and anything else does nothing. Reordering the buttons means changing these
        // numbers.
        if (answer == 0)
            QMetaObject::invokeMethod(this, &ManualAddSheet::takePhoto, Qt::QueuedConnection);
        else if (answer == 1)
            QMetaObject::invokeMethod(this, &ManualAddSheet::pickFromLibrary, Qt::QueuedConnection);
    });
    m_chooser = alert;
    MessageSheet::present(alert, this, QStringLiteral("photoSourceChooserSheet"));
}

void ManualAddSheet::takePhoto() {
    // The photo arrives after this method has returned, so the callback holds a guarded pointer
    // and drops the photo if the model has gone.
    QPointer<ManualAddSheetModel> model = m_model;
    auto* camera = new CameraPicker({[model](const QImage& photo) {
                                         if (model)
                                             model->attachPhoto(photo);
                                     },
                                     {}},
                                    this);
    camera->open();
}

void ManualAddSheet::pickFromLibrary() {
    // One fallback dialog is shared by all sheets, made on first use and kept until the program
    // ends. It serves only when no picker was passed in.
    static FileDialogImagePicker fileDialog;
    ChatImagePicker* picker = m_picker ? m_picker : &fileDialog;
    QPointer<ManualAddSheetModel> model = m_model;
    picker->pickImages(this, [model](const QStringList& files) {
        if (!model || files.isEmpty())
            return;
        // The model takes one photo, so further files of a multiple choice are ignored.
        const QString item = files.first();
        // The model is told of the choice before the file is read and can turn it down; the file
        // is then not opened.
        if (!model->pickPhotoItem(item))
            return;
        QFile file(item);
        // A file that cannot be opened is reported to the model, unlike one that opens but holds
        // no image.
        if (!file.open(QIODevice::ReadOnly)) {
            model->photoLoadFailed();
            return;
        }
        const QByteArray data = file.readAll();
        if (data.isEmpty())
            return;
        try {
            // fromData() reports data it cannot use by throwing. The exception is caught here so
            // that it does not travel up into the picker that made the call.
            model->attachPhoto(TransferableImage::fromData(data).image);
        } catch (const TransferableImageError&) {
            // Not an image: nothing happens and nothing is said.
        }
    });
}
