/*
 * Draws the plate-weighing screen and keeps it in step with its model. Button clicks go to the
 * model; its stateChanged signal comes back through applyState(), which picks the camera or
 * permission page and updates the status pill and Measure, while showConfirmChanged goes to
 * applyConfirm(), which opens or drops the result sheet. present() wraps the view in a dialog page
 * that owns the model and deletes itself after the model reports a used weight or a cancel. The
 * view holds its model by reference, so teardown order matters throughout.
 */
#include "food/views/DepthCaptureView.h"

#include "food/DepthCaptureModel.h"
#include "food/DepthResultConfirmModel.h"
#include "food/views/ARDepthSceneView.h"
#include "food/views/DepthResultConfirmView.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/FocusRing.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr qreal kBoxCorner = 28;

QRectF boxRect(const QRectF& area) {
    const qreal side = DepthCaptureView::boxSide(area.size());
    return {area.center().x() - side / 2, area.center().y() - side / 2, side, side};
}

// The dark veil with the framing box cut out, the box's outline and the line
// above it. Takes no input.
class CaptureVeil : public QWidget {
public:
    explicit CaptureVeil(QWidget* parent = nullptr)
        : QWidget(parent) {
        // The veil covers the whole camera layer, so without this it would take mouse events meant
        // for the widgets around it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        const QRectF box = boxRect(area);
        QPainterPath veil;
        // With odd-even filling, points inside the box lie in both shapes and count as outside,
        // which leaves the hole. With winding fill the box would be darkened too, as both shapes
        // run the same way round.
        veil.setFillRule(Qt::OddEvenFill);
        veil.addRect(area);
        veil.addRoundedRect(box, kBoxCorner, kBoxCorner);
        painter.fillPath(veil, QColor(0, 0, 0, int(255 * 0.42)));

        QPainterPath outline;
        outline.addRoundedRect(box, kBoxCorner, kBoxCorner);
        painter.setPen(QPen(QColor(255, 255, 255, int(255 * 0.9)), 2));
        painter.drawPath(outline);

        const QString text = DepthCaptureView::tr("Frame your plate inside the box");
        painter.setFont(PulseFont::regular14());
        const QFontMetricsF metrics(painter.font());
        // The line starts 32 pixels above the box and takes its height from the font, so a larger
        // font grows down towards the outline.
        const QRectF textBox(area.left(), box.top() - 32, area.width(), metrics.height());
        // The dark copy is drawn first, one pixel lower, as a shadow that keeps the white text
        // readable over a bright camera picture. Swapping the two would put the shadow on top of
        // the text.
        painter.setPen(QColor(0, 0, 0, int(255 * 0.33)));
        painter.drawText(textBox.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop, text);
        painter.setPen(Qt::white);
        painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop, text);
    }
};

// The capsule behind the status line.
class StatusPill : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsule(QRectF(rect())), QColor(0, 0, 0, int(255 * 0.55)));
    }
};

// The icon in the status pill, shown in place of the spinner. It has no symbol name until the
// two-argument show() is called, so applyState() goes through that call and not through plain
// setVisible().
class StatusSymbol : public QWidget {
public:
    explicit StatusSymbol(QWidget* parent = nullptr)
        : QWidget(parent) {
        // The size passed here and the one in paintEvent() are both 14; they must change together
        // or the symbol no longer matches its widget.
        const int side = int(TemplateImage::symbolBox(14));
        setFixedSize(side, side);
    }
    // This overload hides QWidget::show() for callers holding a StatusSymbol. The update() is
    // needed because setVisible(true) does nothing on a widget that is already visible, and the
    // symbol may have changed from ready to warning.
    void show(const QString& name, PulseColor color) {
        m_name = name;
        m_color = color;
        setVisible(true);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paintSymbol(painter, m_name, QRectF(rect()).center(), 14,
                                   ThemedColor(m_color).resolve());
    }

private:
    QString m_name;
    PulseColor m_color = PulseColor::PulseGood;
};

// Measure: a wide rounded bar, blue only when a measurement can start.
class MeasureButton : public QAbstractButton {
public:
    explicit MeasureButton(QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        setFixedHeight(54);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        m_spinner = new ActivitySpinner(ThemedColor::white(), 0.8, this);
        m_spinner->hide();
        Appearance::current().followColorScheme(this);
    }
    // The flag and the text are set before placeSpinner(), because it reads both to work out where
    // the text begins. Enabling is separate: applyState() does that from canMeasure().
    void setMeasuring(bool measuring) {
        m_measuring = measuring;
        setText(measuring ? DepthCaptureView::tr("Measuring") : DepthCaptureView::tr("Measure"));
        m_spinner->setVisible(measuring);
        placeSpinner();
        update();
    }
    QSize sizeHint() const override { return {240, 54}; }

protected:
    // The spinner is placed by hand and not by a layout, so a new width has to move it along with
    // the centred text.
    void resizeEvent(QResizeEvent*) override { placeSpinner(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(rect()), 14, 14);
        // The colour follows the enabled state alone, so a disabled button is grey whether or not
        // it is measuring.
        painter.fillPath(
            bar,
            ThemedColor(isEnabled() ? PulseColor::PulseBlue : PulseColor::PulseSurface3).resolve());
        if (FocusRing::shows(this)) {
            painter.setPen(QPen(ThemedColor(PulseColor::PulseInk).resolve(), 2));
            painter.drawPath(bar);
        }
        painter.setFont(PulseFont::heavy17());
        painter.setPen(Qt::white);
        painter.drawText(textRect(), Qt::AlignCenter, text());
    }

private:
    // Moves the text right by half of the spinner plus its gap, so that the pair is centred as
    // one. With a spinner 20 wide the shift is (20 + 8) / 2 = 14: the spinner then starts 14 left
    // of where centred text would begin, and the text ends 14 further right than it would.
    QRectF textRect() const {
        const qreal shift = m_measuring ? (m_spinner->width() + 8) / 2.0 : 0;
        return QRectF(rect()).translated(shift, 0);
    }
    // Measures with the same font that paintEvent() draws with; if only one of them changes, the
    // gap of 8 between spinner and text is lost. The left edge is the text's centre less half its
    // width, the gap and the spinner's width.
    void placeSpinner() {
        const QFontMetricsF metrics(PulseFont::heavy17());
        const qreal textWidth = metrics.horizontalAdvance(text());
        const QRectF text = textRect();
        const qreal left = text.center().x() - textWidth / 2 - 8 - m_spinner->width();
        m_spinner->move(int(left), (height() - m_spinner->height()) / 2);
    }

    ActivitySpinner* m_spinner;
    bool m_measuring = false;
};

// Makes a flat text button whose colour follows the scheme. It is created without a parent, so the
// caller must put it in a layout that gives it one.
QPushButton* plainButton(const QString& text, const QFont& font, ThemedColor color) {
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    // Captures by value because it is kept for later scheme changes, after this function has
    // returned. It resolves the themed colour on each run; a colour resolved once would stay that
    // of the old scheme.
    auto apply = [button, color] {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, color.resolve());
        button->setPalette(palette);
    };
    apply();
    Appearance::current().followColorScheme(button, apply);
    return button;
}

// Holds a presented screen and its model, so the screen (and the camera scene
// in it, which pauses the model's session) goes before the model.
class DepthCapturePage : public QDialog {
public:
    DepthCapturePage(std::unique_ptr<DepthCaptureModel> model, QWidget* parent)
        : QDialog(parent)
        , m_model(std::move(model)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The view keeps a reference to the model, not a share in it, so m_model has to be set
        // first, as it is in the initialiser list.
        m_view = new DepthCaptureView(*m_model);
        layout->addWidget(m_view);
    }
    // Qt deletes child widgets in the QWidget destructor, which runs after this class's members
    // are gone. Left to that, the view would outlive m_model and hold a dangling reference;
    // deleting it here puts it first.
    ~DepthCapturePage() override { delete m_view; }
    DepthCaptureModel& model() { return *m_model; }

    // Closes for good once; a later reject (Escape) no longer cancels.
    void finish() {
        if (m_finishing)
            return;
        m_finishing = true;
        // hide() does not emit rejected, unlike close(), and deleteLater() puts the deletion off
        // until control is back in the event loop, so slots still running on the page can return.
        hide();
        deleteLater();
    }
    bool finishing() const { return m_finishing; }

private:
    bool m_finishing = false;
    std::unique_ptr<DepthCaptureModel> m_model;
    DepthCaptureView* m_view;
};

} // namespace

DepthCaptureView::DepthCaptureView(DepthCaptureModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("DepthCaptureView"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    // The camera, the veil over it and the controls on top.
    m_capture = new QWidget;
    auto* layers = new QStackedLayout(m_capture);
    // StackAll keeps all the layers visible at once; the default mode would show just the current
    // one and hide the camera behind the controls.
    layers->setStackingMode(QStackedLayout::StackAll);
    m_scene = new ARDepthSceneView(model);

    auto* controls = new QWidget;
    controls->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    auto* cancel = plainButton(tr("Cancel"), PulseFont::regular17(), ThemedColor::white());
    m_cancel = cancel;
    top->addWidget(cancel);
    top->addStretch(1);
    auto* pill = new StatusPill;
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(12, 8, 12, 8);
    pillRow->setSpacing(8);
    m_statusSpinner = new ActivitySpinner(ThemedColor::white(), 0.8);
    auto* symbol = new StatusSymbol;
    m_statusSymbol = symbol;
    m_guidance = new PulseLabel;
    m_guidance->setFont(PulseFont::regular14());
    m_guidance->setColor(ThemedColor::white());
    m_guidance->setAlignment(Qt::AlignCenter);
    pillRow->addWidget(m_statusSpinner);
    pillRow->addWidget(symbol);
    pillRow->addWidget(m_guidance);
    top->addWidget(pill);
    top->addStretch(1);
    // As wide as Cancel, so the pill stays centred.
    top->addSpacing(cancel->sizeHint().width());
    column->addLayout(top);
    column->addStretch(1);
    auto* measure = new MeasureButton;
    m_measure = measure;
    column->addWidget(measure);
    column->addSpacing(12);
    auto* hint = new PulseLabel(tr("Best for solid foods on a flat plate"));
    hint->setFont(PulseFont::medium10());
    hint->setColor(ThemedColor::white().opacity(0.7));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);

    // The layers are added from front to back: the first becomes current and QStackedLayout puts
    // each later one beneath, so the scene ends up at the bottom. The raise() then states outright
    // that the controls lie in front, where their buttons can be clicked.
    layers->addWidget(controls);
    layers->addWidget(new CaptureVeil);
    layers->addWidget(m_scene);
    controls->raise();

    // Without camera access.
    m_permission = new QWidget;
    m_permission->setObjectName(QStringLiteral("CameraAccessPanel"));
    m_permission->setAutoFillBackground(true);
    auto* panel = new QVBoxLayout(m_permission);
    panel->setContentsMargins(24, 24, 24, 24);
    panel->setSpacing(16);
    panel->addStretch(1);
    auto* cameraSymbol = new PulseLabel;
    cameraSymbol->setFixedSize(56, 56);
    cameraSymbol->setAlignment(Qt::AlignCenter);
    // The colour and the pixel ratio are baked into the pixmap, so a scheme change needs a fresh
    // render and not just a repaint.
    auto paintCamera = [cameraSymbol] {
        const qreal ratio = cameraSymbol->devicePixelRatioF();
        QImage image = TemplateImage::render(
            TemplateImage::symbolPath(QStringLiteral("camera.fill")), QSizeF(50, 50),
            ThemedColor(PulseColor::PulseInkMute).resolve(), ratio);
        cameraSymbol->setPixmap(QPixmap::fromImage(image));
    };
    paintCamera();
    Appearance::current().followColorScheme(cameraSymbol, paintCamera);
    panel->addWidget(cameraSymbol, 0, Qt::AlignHCenter);
    auto* message =
        new PulseLabel(tr("Camera access is off. Turn it on in Settings to measure weight."));
    message->setFont(PulseFont::regular17());
    message->setColor(PulseColor::PulseInk);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    panel->addWidget(message);
    auto* settings = new QPushButton(tr("Open Settings"));
    settings->setObjectName(QStringLiteral("OpenSettingsButton"));
    settings->setFont(PulseFont::heavy15());
    settings->setFixedHeight(50);
    settings->setCursor(Qt::PointingHandCursor);
    panel->addWidget(settings);
    auto* panelCancel = plainButton(tr("Cancel"), PulseFont::regular14(), PulseColor::PulseInkSoft);
    panel->addWidget(panelCancel, 0, Qt::AlignHCenter);
    panel->addStretch(1);
    // The style sheet holds the blue as a fixed colour name, so it has to be built again for a new
    // scheme, together with the panel's background.
    auto applyPanelColors = [this, settings] {
        QPalette palette = m_permission->palette();
        palette.setColor(QPalette::Window, ThemedColor(PulseColor::PulseBg).resolve());
        m_permission->setPalette(palette);
        settings->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; "
                                               "border: none; border-radius: 14px; }")
                                    .arg(ThemedColor(PulseColor::PulseBlue).resolve().name()));
    };
    applyPanelColors();
    Appearance::current().followColorScheme(m_permission, applyPanelColors);

    m_pages->addWidget(m_capture);
    m_pages->addWidget(m_permission);

    // Both Cancel buttons only tell the model. Closing comes back from its cancelled signal, which
    // present() has tied to the page.
    connect(cancel, &QAbstractButton::clicked, &m_model, &DepthCaptureModel::cancel);
    connect(panelCancel, &QAbstractButton::clicked, &m_model, &DepthCaptureModel::cancel);
    connect(settings, &QAbstractButton::clicked, &m_model, &DepthCaptureModel::openSettings);
    connect(m_measure, &QAbstractButton::clicked, this, [this] { m_model.measure(); });
    connect(&m_model, &DepthCaptureModel::stateChanged, this, &DepthCaptureView::applyState);
    connect(&m_model, &DepthCaptureModel::showConfirmChanged, this,
            &DepthCaptureView::applyConfirm);
    // The signals report later changes, so the state the model already has must be applied once
    // here. It comes last because it touches widgets from both pages.
    applyState();
}

// m_confirm is a QPointer, so if the window has already deleted the sheet this deletes null, which
// does nothing. Doing it in the body also removes the sheet before the member m_confirmModel,
// which the sheet's view refers to.
DepthCaptureView::~DepthCaptureView() {
    // The sheet belongs to this screen's window; it goes with the screen.
    delete m_confirm;
}

// Qt sends a show event each time the screen is shown, not just the first, so appeared() may be
// called more than once on the same model.
void DepthCaptureView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model.appeared();
}

// Redraws everything that depends on the state, from the model alone, so it can be called at any
// time. With permission denied it returns early and leaves the pill and Measure as they were,
// since their page is not showing.
void DepthCaptureView::applyState() {
    const DepthCaptureState state = m_model.state();
    if (state == DepthCaptureState::permissionDenied) {
        // Removing the camera scene pauses its session.
        m_pages->setCurrentWidget(m_permission);
        m_scene->hide();
        return;
    }
    m_pages->setCurrentWidget(m_capture);
    m_guidance->setText(DepthCaptureModel::guidanceText(state));
    switch (DepthCaptureModel::statusIcon(state)) {
    case DepthCaptureModel::StatusIcon::spinner:
        // Each case shows one of the two indicators and hides the other, so the pill holds just
        // one. A new case must do both halves as well.
        m_statusSymbol->hide();
        m_statusSpinner->show();
        break;
    case DepthCaptureModel::StatusIcon::ready:
        m_statusSpinner->hide();
        // The member is a plain QWidget because StatusSymbol exists only in this source file. The
        // cast relies on the constructor having stored a StatusSymbol there; the same holds for
        // MeasureButton below.
        static_cast<StatusSymbol*>(m_statusSymbol)
            ->show(QStringLiteral("checkmark.circle.fill"), PulseColor::PulseGood);
        break;
    case DepthCaptureModel::StatusIcon::warning:
        m_statusSpinner->hide();
        static_cast<StatusSymbol*>(m_statusSymbol)
            ->show(QStringLiteral("exclamationmark.triangle.fill"), PulseColor::PulseWarn);
        break;
    }
    m_measure->setEnabled(m_model.canMeasure());
    static_cast<MeasureButton*>(m_measure)->setMeasuring(m_model.isMeasuring());
}

// Opens or closes the result sheet when the model says so. A request to open is ignored while a
// sheet is up, or when the model has no measurement to confirm.
void DepthCaptureView::applyConfirm(bool shown) {
    if (!shown) {
        if (m_confirm) {
            QDialog* sheet = m_confirm;
            // Cleared before the sheet is hidden, so code that runs meanwhile finds no sheet, and
            // a new one can open without waiting for the old one to be deleted.
            m_confirm = nullptr;
            sheet->hide();
            // A click on a button in the sheet can lead here through the model, with that button's
            // signal still being delivered; deleting the sheet at once would destroy the sender
            // under it.
            sheet->deleteLater();
        }
        m_confirmModel.reset();
        return;
    }
    if (m_confirm || !m_model.measurement())
        return;
    // The sheet's view takes this model by reference, so it is made first and kept in a member for
    // as long as the sheet is in use.
    m_confirmModel = m_model.makeConfirm();
    m_confirm = DepthResultConfirmView::present(*m_confirmModel, this);
    // present() returns the dialog, so the view with the signals is looked up inside it. Both
    // answers go to the model, and the sheet stays open until showConfirmChanged reports false.
    auto* view = m_confirm->findChild<DepthResultConfirmView*>();
    connect(view, &DepthResultConfirmView::useRequested, &m_model, &DepthCaptureModel::use);
    connect(view, &DepthResultConfirmView::retakeRequested, &m_model, &DepthCaptureModel::retake);
}

QDialog* DepthCaptureView::present(std::unique_ptr<DepthCaptureModel> model, QWidget* presenter) {
    // Without a presenter the page has no parent and keeps its own default size.
    QWidget* window = presenter ? presenter->window() : nullptr;
    auto* page = new DepthCapturePage(std::move(model), window);
    page->setObjectName(QStringLiteral("DepthCaptureDialog"));
    page->setWindowModality(Qt::WindowModal);
    page->setWindowTitle(tr("Measure weight"));
    if (window)
        page->resize(window->size());
    // Escape or the window's close is a cancel.
    connect(page, &QDialog::rejected, page, [page] {
        // Escape hides the dialog and emits rejected, which cancels the model; its cancelled
        // signal then queues finish(). After finish() has begun, the check keeps a late reject
        // from cancelling a weight that was already used.
        if (!page->finishing())
            page->model().cancel();
    });
    // Queued: whoever listens to the model hears it before the page goes.
    connect(&page->model(), &DepthCaptureModel::used, page, &DepthCapturePage::finish,
            Qt::QueuedConnection);
    connect(&page->model(), &DepthCaptureModel::cancelled, page, &DepthCapturePage::finish,
            Qt::QueuedConnection);
    page->show();
    // The page deletes itself after finish(), so a caller that keeps this pointer must expect it
    // to go; a QPointer notices that.
    return page;
}
