/*
 * Paints a one-line button for a training-backed field and opens the training list on request. A
 * click does not open the list directly: it calls openPicker() on the model, and the row presents
 * the list when the model emits pickerRequested. The label and logged value are copied from the
 * model by refresh() and painted from those copies, so a change in the day shows only after
 * another refresh(). The busy state arrives by signal instead and decides whether the spinner or
 * the chevron takes the trailing edge.
 */
#include "health/views/CheckupTrainingLinkedRow.h"

#include "health/CheckupTrainingLinkedRowModel.h"
#include "health/views/CheckupTrainingSection.h"
#include "health/views/TrainingRow.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"

#include <QAccessibleActionInterface>
#include <QDialog>
#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kGap = 12;
constexpr int kMinHeight = 44;
constexpr int kVerticalPadding = 8;
constexpr qreal kSpinnerScale = 0.6; // the mini spinner

// Measuring and drawing the placeholder both have to use this font, since italic text has other
// widths than the upright one.
QFont placeholderFont() {
    QFont font = PulseFont::regular14();
    font.setItalic(true);
    return font;
}
} // namespace

CheckupTrainingLinkedRow::CheckupTrainingLinkedRow(CheckupTrainingLinkedRowModel* model,
                                                   QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model) {
    AccessibleElement::installFactory();
    setObjectName(QStringLiteral("CheckupTrainingLinkedRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(tr("Opens training logging"));
    m_spinner = new ActivitySpinner(ThemedColor(PulseColor::PulseInkQuiet), kSpinnerScale, this);
    m_spinner->hide();
    Appearance::current().followColorScheme(this, [this] { update(); });

    // The click handler may run after the model is gone, so it holds a guarded pointer. refresh()
    // and applyBusy() use m_model directly and need a live model.
    const QPointer<CheckupTrainingLinkedRowModel> guard(model);
    connect(this, &QAbstractButton::clicked, this, [guard] {
        if (guard)
            guard->openPicker();
    });
    connect(model, &CheckupTrainingSectionModel::busyChanged, this,
            &CheckupTrainingLinkedRow::applyBusy);
    connect(model, &CheckupTrainingSectionModel::pickerRequested, this,
            &CheckupTrainingLinkedRow::presentPicker);
    refresh();
}

void CheckupTrainingLinkedRow::refresh() {
    const CheckupTrainingLinkedRowModel::Inputs inputs = m_model->inputs();
    m_label = inputs.label;
    m_loggedValue = inputs.loggedValue;
    setText(m_label);
    setAccessibleName(tr("%1, logged via training").arg(m_label));
    applyBusy();
    updateGeometry();
    update();
}

QString CheckupTrainingLinkedRow::valueText() const {
    return m_loggedValue.value_or(tr("Not logged yet"));
}

// Depends on whether a value exists, not on its text: a logged empty string is not a placeholder.
bool CheckupTrainingLinkedRow::showsPlaceholder() const {
    return !m_loggedValue.has_value();
}

bool CheckupTrainingLinkedRow::showsSpinner() const {
    return !m_spinner->isHidden();
}

QString CheckupTrainingLinkedRow::accessibleValue() const {
    return m_loggedValue.value_or(tr("not logged yet"));
}

QStringList CheckupTrainingLinkedRow::accessibleActionNames() const {
    return {QAccessibleActionInterface::pressAction()};
}

// Goes through click(), so assistive tools take the same path as the mouse, and a disabled row
// ignores both.
void CheckupTrainingLinkedRow::doAccessibleAction(const QString& actionName) {
    if (actionName == QAccessibleActionInterface::pressAction())
        click();
}

// The padding is added on top of the minimum: with fonts no taller than 44 the row is 44 + 2 * 8 =
// 60 high.
QSize CheckupTrainingLinkedRow::sizeHint() const {
    const int text = std::max(QFontMetrics(PulseFont::heavy15()).height(),
                              QFontMetrics(PulseFont::regular14()).height());
    return {320, std::max(kMinHeight, text) + 2 * kVerticalPadding};
}

QSize CheckupTrainingLinkedRow::minimumSizeHint() const {
    return {160, sizeHint().height()};
}

// The chevron is painted by the row while the spinner is a child widget, so the row must repaint
// whenever the spinner comes or goes.
void CheckupTrainingLinkedRow::applyBusy() {
    m_spinner->setVisible(m_model->busy());
    update();
}

// m_picker clears itself when the dialog is deleted. Until then a repeated request opens no second
// list.
void CheckupTrainingLinkedRow::presentPicker() {
    if (!m_picker)
        m_picker = CheckupTrainingSection::presentList(m_model, this);
}

// No layout manages the spinner. It sits flush right and vertically centred, on the same width
// that paintEvent() keeps free for it.
void CheckupTrainingLinkedRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry(width() - spinner.width(), (height() - spinner.height()) / 2,
                           spinner.width(), spinner.height());
}

void CheckupTrainingLinkedRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box = rect();
    if (isDown())
        painter.fillRect(box, PulsePalette::color(PulseColor::PulseLineSoft));
    // left and right close in on the space still free: the icon moves left, then the trailing mark
    // and the value move right, and the label gets the rest.
    int left = 0;
    int right = box.width();

    const qreal icon = TemplateImage::symbolBox(15);
    TemplateImage::paint(painter, TrainingRow::symbol(QStringLiteral("figure.run")),
                         QRectF(left, (box.height() - icon) / 2, icon, icon),
                         PulsePalette::color(PulseColor::PulseGood));
    left += int(icon) + kGap;

    // The chevron, or the spinner in its place while busy.
    const int trailing =
        m_spinner->isHidden() ? int(TemplateImage::symbolBox(12)) : m_spinner->sizeHint().width();
    if (m_spinner->isHidden()) {
        const qreal side = TemplateImage::symbolBox(12);
        TemplateImage::paint(painter, TrainingRow::symbol(QStringLiteral("chevron.right")),
                             QRectF(right - side, (box.height() - side) / 2, side, side),
                             PulsePalette::color(PulseColor::PulseInkQuiet));
    }
    right -= trailing + kGap;

    // The logged value keeps its width; the label gives way, at least 8
    // points from it.
    const QFont valueFont = showsPlaceholder() ? placeholderFont() : PulseFont::regular14();
    const QFontMetrics valueMetrics(valueFont);
    // The value may take at most three quarters of the shared room. With left 30 and right 280 the
    // room is 242 and the cap 181; a value 100 wide takes 104, and the label gets 30 to 168. On a
    // very narrow row the room is 0 rather than negative.
    const int labelRoom = std::max(0, right - left - 8);
    // Slanted text reaches past its advance: a few points of room keep it whole.
    const int valueWidth =
        std::min(valueMetrics.horizontalAdvance(valueText()) + 4, labelRoom * 3 / 4);
    painter.setFont(valueFont);
    painter.setPen(
        PulsePalette::color(showsPlaceholder() ? PulseColor::PulseInkMute : PulseColor::PulseGood));
    painter.drawText(QRect(right - valueWidth, 0, valueWidth, box.height()),
                     Qt::AlignVCenter | Qt::AlignRight,
                     valueMetrics.elidedText(valueText(), Qt::ElideRight, valueWidth));
    right -= valueWidth + 8;

    const QFontMetrics labelMetrics(PulseFont::heavy15());
    painter.setFont(PulseFont::heavy15());
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    painter.drawText(QRect(left, 0, std::max(0, right - left), box.height()), Qt::AlignVCenter,
                     labelMetrics.elidedText(m_label, Qt::ElideRight, std::max(0, right - left)));
}
