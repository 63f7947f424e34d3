/*
 * Shows the row that adds a food to a meal: a button that opens the manual-add sheet and, below
 * it, a failure line that sends the foods again. The row's model holds the busy state and the
 * error, and apply() copies both into the widgets whenever the model reports a change. Foods
 * picked in the sheet go directly to the model, which can outlive the row, so the callbacks hold
 * guarded pointers. Without a model the button stays disabled.
 */
#include "food/views/InlineAddFoodRow.h"

#include "food/FoodScreens.h"
#include "food/views/ManualAddSheet.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The row's button: a plus (or a spinner while adding) in a leading column
// 38 points wide, then "Add a food" (or "Adding"), all in PulseInkMute.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("addFoodRowButton"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button has no text yet; it gets one from setBusy(), which the row's constructor
        // reaches through apply().
        m_spinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.8, this);
        m_spinner->hide();
        Appearance::current().followColorScheme(this);
    }
    // The texts go through InlineAddFoodRow::tr() because this class has no Q_OBJECT, so its own
    // tr() would look them up under the base class.
    void setBusy(bool busy) {
        m_busy = busy;
        setText(busy ? InlineAddFoodRow::tr("Adding") : InlineAddFoodRow::tr("Add a food"));
        setAccessibleName(text());
        m_spinner->setVisible(busy);
        placeSpinner();
        update();
    }
    QSize sizeHint() const override { return {200, 34}; }
    QSize minimumSizeHint() const override { return {120, 34}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        placeSpinner();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = ThemedColor(PulseColor::PulseInkMute).resolve();
        if (!m_busy) {
            // The plus is 15 wide and starts at 11.5 in the leading column of 38.
            const qreal side = 12 * 1.25;
            TemplateImage::paint(painter, TemplateImage::symbolPath(QStringLiteral("plus")),
                                 QRectF((38 - side) / 2.0, (height() - side) / 2.0, side, side),
                                 color);
        }
        painter.setFont(PulseFont::regular17());
        painter.setPen(color);
        // 46 is the leading column of 38 plus a gap of 8. FailureLine uses the same inset, so its
        // text lines up under this one.
        painter.drawText(QRectF(38 + 8, 0, width() - 46, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    // Centres the spinner in the same column as the plus, so the text doesn't shift when one
    // replaces the other.
    void placeSpinner() {
        const QSize size = m_spinner->sizeHint();
        m_spinner->setGeometry((38 - size.width()) / 2, (height() - size.height()) / 2,
                               size.width(), size.height());
    }

    bool m_busy = false;
    ActivitySpinner* m_spinner;
};

// The failure line: the text in PulseBad; a click sends the foods again.
class FailureLine : public QAbstractButton {
public:
    explicit FailureLine(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("addFoodFailure"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleDescription(InlineAddFoodRow::tr("Sends these foods again."));
        Appearance::current().followColorScheme(this);
    }
    QSize sizeHint() const override {
        return {200, QFontMetrics(PulseFont::regular14()).height() + 6};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(PulseFont::regular14());
        painter.setPen(ThemedColor(PulseColor::PulseBad).resolve());
        // A long error is cut with an ellipsis to fit one line; apply() also sets the full text as
        // the accessible name.
        painter.drawText(QRectF(38 + 8, 0, width() - 46, height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 46));
    }
};

} // namespace

// The model is requested with m_fields because the parameter has been moved from by then. This
// relies on m_fields being declared before m_model.
InlineAddFoodRow::InlineAddFoodRow(Fields fields, Services services, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_services(services)
    , m_model(services.screens ? services.screens->addFoodRow(m_fields.date, m_fields.mealType)
                               : nullptr) {
    setObjectName(QStringLiteral("InlineAddFoodRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* button = new RowButton(this);
    button->setAccessibleDescription(tr("Opens search to add a food to this meal."));
    m_button = button;
    layout->addWidget(m_button);
    m_failure = new FailureLine(this);
    m_failure->hide();
    layout->addWidget(m_failure);

    connect(m_button, &QAbstractButton::clicked, this, &InlineAddFoodRow::openSheet);
    if (m_model) {
        connect(m_model, &InlineAddFoodRowModel::changed, this, &InlineAddFoodRow::apply);
        // The model is also the connection's context, so the connection ends with it and the
        // captured raw pointer is not used afterwards.
        connect(m_failure, &QAbstractButton::clicked, m_model,
                [model = m_model, committed = committedNotice()] { model->retry(committed); });
    }
    apply();
}

// Sets every state-dependent part anew, so it can run at any time; the constructor calls it once
// for the first state.
void InlineAddFoodRow::apply() {
    const bool busy = m_model && m_model->busy();
    static_cast<RowButton*>(m_button)->setBusy(busy);
    m_button->setEnabled(m_model && !busy);
    const std::optional<QString> error = m_model ? m_model->errorText() : std::nullopt;
    m_failure->setText(error.value_or(QString()));
    m_failure->setAccessibleName(error.value_or(QString()));
    // Visibility depends on whether there is an error, not on its text, so an empty message would
    // still show the line.
    m_failure->setVisible(error.has_value());
}

// The notice may be called after the row is gone; the QPointer is null by then and nothing is
// emitted.
std::function<void()> InlineAddFoodRow::committedNotice() {
    return [self = QPointer<InlineAddFoodRow>(this)] {
        if (self)
            emit self->committed();
    };
}

void InlineAddFoodRow::openSheet() {
    // Besides a missing or busy model, a sheet still held in m_sheet stops a second one from
    // opening.
    if (!m_model || m_model->busy() || m_sheet)
        return;
    m_model->sheetOpened();
    // The hand-over may come after this row was rebuilt: it goes to the
    // row's model, which lives on; the row says so while it is there.
    QPointer<InlineAddFoodRowModel> model = m_model;
    // screens needs no check of its own: a model exists only if screens was given, and the test
    // above has returned without one.
    ManualAddSheetModel* sheet = m_services.screens->makeManualAddSheet(
        m_fields.date, m_fields.mealType,
        [model, committed = committedNotice()](const QList<AddMealEntryInput>& entries) {
            if (model)
                model->submit(entries, committed);
        },
        nullptr);
    m_sheet = ManualAddSheet::present(sheet, m_services.picker, this);
}
