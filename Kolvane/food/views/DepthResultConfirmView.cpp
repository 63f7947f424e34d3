/*
 * Builds the sheet that offers a measured weight for adjustment. The model holds the value: typing
 * in the field calls setGrams(), and gramsChanged returns through applyGrams(), which refreshes
 * the large figure, the field and the warning. Picking a food kind goes to the model too, and any
 * new weight comes back the same way. Use and Retake are only emitted as signals, and the
 * presenter closes the sheet. The model is held by reference and must outlive the view.
 */
#include "food/views/DepthResultConfirmView.h"

#include "food/DepthResultConfirmModel.h"
#include "ui/Appearance.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/ModalScaffold.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A rounded box behind a group of rows, in the current scheme's colours.
class Box : public QWidget {
public:
    // An empty stroke draws no outline. The fill and stroke are kept as themed colours and
    // resolved at each paint, so a repaint is enough to follow the scheme.
    Box(ThemedColor fill, std::optional<ThemedColor> stroke, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_fill(fill)
        , m_stroke(stroke) {
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one-pixel pen is centred on its path. Moving the edge in by half a pixel puts the line
        // from 0 to 1, on whole pixels and inside the widget; on the bare rectangle half of it
        // would be cut off.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(area, 8, 8);
        painter.fillPath(path, m_fill.resolve());
        if (m_stroke) {
            painter.setPen(QPen(m_stroke->resolve(), 1));
            painter.drawPath(path);
        }
    }

private:
    ThemedColor m_fill;
    std::optional<ThemedColor> m_stroke;
};

// The warning's orange triangle, drawn from the shared symbol.
class WarningSymbol : public QWidget {
public:
    explicit WarningSymbol(QWidget* parent = nullptr)
        : QWidget(parent) {
        // The 10 must match the size used in paintEvent(), or the symbol and the widget's fixed
        // size drift apart.
        const int side = int(TemplateImage::symbolBox(10));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paintSymbol(painter, QStringLiteral("exclamationmark.triangle.fill"),
                                   QRectF(rect()).center(), 10, QColor(0xff, 0x95, 0x00));
    }
};

PulseLabel* eyebrow(const QString& text) {
    auto* label = new PulseLabel(text);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(label);
    return label;
}

} // namespace

DepthResultConfirmView::DepthResultConfirmView(DepthResultConfirmModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    column->addWidget(eyebrow(tr("Estimated weight from camera")));

    auto* weightRow = new Box(PulseColor::PulseSurface, ThemedColor(PulseColor::PulseLine));
    auto* weightLayout = new QHBoxLayout(weightRow);
    weightLayout->setContentsMargins(12, 12, 12, 12);
    weightLayout->setSpacing(12);
    m_weight =
        PulseLabel::label({}, PulseFont::digitsHeavy30(), PulseColor::PulseInk, nullptr, true);
    m_weight->setWordWrap(false);
    m_weight->setObjectName(QStringLiteral("DepthWeight"));
    weightLayout->addWidget(m_weight, 0, Qt::AlignBaseline);
    weightLayout->addStretch(1);
    // A spin box bounded like the stepper: no weight outside 1 to 5000 g can
    // be typed, so none of 0 or less reaches the estimate.
    m_grams = new QDoubleSpinBox;
    // A new spin box holds 0, so setting the range already moves its value up to the minimum. That
    // is harmless here because valueChanged is not connected until the end of the constructor.
    m_grams->setRange(DepthResultConfirmModel::minGrams, DepthResultConfirmModel::maxGrams);
    m_grams->setSingleStep(DepthResultConfirmModel::gramsStep);
    // The field rounds to one decimal, so it can differ slightly from the model's weight;
    // applyGrams() allows for this.
    m_grams->setDecimals(1);
    m_grams->setAlignment(Qt::AlignRight);
    m_grams->setFont(
        PulseFont::makeSystemVariant(17, PulseFont::heavy, PulseFont::Variant::monospacedDigits));
    m_grams->setMaximumWidth(120);
    m_grams->setAccessibleName(tr("Weight in grams"));
    m_grams->setLocale(QLocale());
    weightLayout->addWidget(m_grams);
    column->addWidget(weightRow);

    auto* kindBlock = new QVBoxLayout;
    kindBlock->setSpacing(8);
    kindBlock->addWidget(eyebrow(tr("What kind of food is this?")));
    m_category = new QComboBox;
    m_category->setAccessibleName(tr("What kind of food is this?"));
    // Each entry carries the category's raw value as its data, so a choice is read back from that
    // and not from the translated name.
    for (const FoodDensityCategory category : allFoodDensityCategories)
        m_category->addItem(displayName(category), rawValue(category));
    // Uses the enum's number as a list position, so allFoodDensityCategories must stay in the
    // order of the enum's values; otherwise the picker would start on the wrong kind.
    m_category->setCurrentIndex(int(model.category()));
    kindBlock->addWidget(m_category);
    column->addLayout(kindBlock);

    // Built once and kept in the layout; applyGrams() shows or hides it, and a hidden widget takes
    // no room in the column.
    m_warning = new Box(PulseColor::PulseSurface2, std::nullopt);
    auto* warningLayout = new QHBoxLayout(m_warning);
    warningLayout->setContentsMargins(12, 12, 12, 12);
    warningLayout->setSpacing(8);
    warningLayout->addWidget(new WarningSymbol, 0, Qt::AlignTop);
    warningLayout->addWidget(
        PulseLabel::label(
            tr("This looks high for a single plate. Check the number before you use it."),
            PulseFont::medium10(), PulseColor::PulseInk, nullptr, true),
        1);
    column->addWidget(m_warning);

    auto* notes = new Box(PulseColor::PulseBlueBg, std::nullopt);
    auto* notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(12, 12, 12, 12);
    notesLayout->setSpacing(8);
    notesLayout->addWidget(
        PulseLabel::label(tr("Camera estimates work best for solid foods. Click the "
                             "number to adjust if this looks off."),
                          PulseFont::medium10(), PulseColor::PulseInkSoft, nullptr, true));
    notesLayout->addWidget(PulseLabel::label(tr("Typical accuracy is within about 15 percent."),
                                             PulseFont::medium10(), PulseColor::PulseInkMute,
                                             nullptr, true));
    column->addWidget(notes);

    auto* use = new ModalPrimaryButton(tr("Use this weight"));
    use->setFixedHeight(54);
    m_use = use;
    column->addWidget(use);
    auto* retake = new QPushButton(tr("Retake"));
    retake->setFlat(true);
    retake->setFont(PulseFont::regular14());
    retake->setCursor(Qt::PointingHandCursor);
    retake->setForegroundRole(QPalette::PlaceholderText);
    m_retake = retake;
    column->addWidget(retake, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto* body = new QWidget;
    body->setLayout(column);
    auto* scroll = new QScrollArea;
    scroll->setWidget(body);
    // Lets the body follow the width of the scroll area, so the wrapped texts reflow and a sheet
    // too low for the content scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // The scroll view, the number field and the picker in the scheme's colours.
    setAutoFillBackground(true);
    // The body and the viewport stay unfilled, so the background that shows is the view's own
    // Window colour, set below.
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Sets the palette on the view itself; child widgets inherit the roles they have not set
    // themselves, so the field and the picker need no colour code of their own. It starts from the
    // current palette, which leaves other roles alone.
    const auto applyColors = [this] {
        QPalette colors = palette();
        colors.setColor(QPalette::Window, ThemedColor(PulseColor::PulseBg).resolve());
        colors.setColor(QPalette::Base, ThemedColor(PulseColor::PulseSurface).resolve());
        colors.setColor(QPalette::Button, ThemedColor(PulseColor::PulseSurface2).resolve());
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            colors.setColor(role, ThemedColor(PulseColor::PulseInk).resolve());
        colors.setColor(QPalette::PlaceholderText, ThemedColor(PulseColor::PulseInkSoft).resolve());
        colors.setColor(QPalette::Highlight, ThemedColor(PulseColor::PulseBlue).resolve());
        setPalette(colors);
    };
    applyColors();
    Appearance::current().followColorScheme(this, applyColors);

    // Connected after the widgets have their first values, so building the sheet does not write
    // the field's placeholder minimum into the model.
    connect(m_grams, &QDoubleSpinBox::valueChanged, &m_model, &DepthResultConfirmModel::setGrams);
    // activated fires for the user's choice only, not when code sets the index. A raw value that
    // matches no category gives an empty result and is ignored.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        if (const auto category =
                foodDensityCategoryFromRaw(m_category->itemData(index).toString()))
            m_model.setCategory(*category);
    });
    connect(&m_model, &DepthResultConfirmModel::gramsChanged, this,
            &DepthResultConfirmView::applyGrams);
    // Asks the model for the weight at the moment of the click, so the signal carries its figure
    // and not the rounded one in the field.
    connect(m_use, &QAbstractButton::clicked, this,
            [this] { emit useRequested(m_model.gramsToUse()); });
    connect(m_retake, &QAbstractButton::clicked, this, &DepthResultConfirmView::retakeRequested);
    // Fills in the starting weight and the warning's first visibility, which gramsChanged would
    // bring only after a change.
    applyGrams();
}

void DepthResultConfirmView::applyGrams() {
    const double grams = m_model.grams();
    m_weight->setText(DepthResultConfirmModel::weightText(grams));
    if (m_grams->value() != grams) {
        // Without the block, setValue() would send the field's rounded number back as if typed. A
        // model weight of 152.34 shows as 152.3; unblocked, setGrams(152.3) would overwrite the
        // 152.34.
        const QSignalBlocker block(m_grams);
        m_grams->setValue(grams);
    }
    m_warning->setVisible(m_model.showsWarning());
}

// Wraps the view in a sheet with no bar buttons, so the view's own two buttons are the visible
// answers. The caller keeps ownership of the model and must keep it alive while the sheet is in
// use.
QDialog* DepthResultConfirmView::present(DepthResultConfirmModel& model, QWidget* presenter) {
    auto* content = new DepthResultConfirmView(model);
    ModalScaffold::Config config;
    config.titleDisplayMode = TitleDisplayMode::inlineTitle;
    config.leading = ModalBarSlot::none();
    config.trailing = ModalBarSlot::none();
    config.detents = {PresentationDetent::medium, PresentationDetent::large};
    config.dragIndicator = Visibility::visible;
    auto* scaffold = new ModalScaffold(config, content);
    QDialog* dialog = scaffold->presentAsSheet(presenter);
    dialog->setObjectName(QStringLiteral("DepthResultConfirmDialog"));
    // The buttons hand over and leave closing to the presenter; any other
    // close (Escape, the window's close) is a retake.
    connect(dialog, &QDialog::rejected, content, [content] { emit content->retakeRequested(); });
    return dialog;
}
