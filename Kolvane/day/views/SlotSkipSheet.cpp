/*
 * Builds the skip sheet from its model: a title, one row for each option, an error line and a
 * cancel button in a single column. A click on a row passes that option's action to the model. The
 * model's change callback then runs apply(), which sets the busy state of the rows, the cancel
 * button and the error text. The sheet does not close itself: cancelling emits closeRequested and
 * leaves the closing to whoever presents it.
 */
#include "day/views/SlotSkipSheet.h"

#include "day/views/DayPainting.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/BusyDismissGuard.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One way out of the sheet: a title, an optional subtitle and, while a skip
// runs, a spinner, on a rounded surface (blue when emphasized).
class OptionRow : public QAbstractButton {
public:
    OptionRow(const SlotSkipSheetModel::Option& option, QWidget* parent)
        : QAbstractButton(parent)
        , m_emphasized(option.emphasized) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // A button gives its children the button text colour; these labels
        // keep their own.
        setBackgroundRole(QPalette::Window);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title =
            PulseLabel::label(option.title, PulseFont::heavy15(), PulseColor::PulseInk, this, true);
        // Mouse events pass the label by, so that a click on the text lands on the row itself.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        // The accessible name joins both texts, so that "Rest" with the subtitle "Keep the plan"
        // is read as "Rest. Keep the plan". Without a subtitle, or with an empty one, it is the
        // title alone.
        QString accessible = option.title;
        if (option.subtitle && !option.subtitle->isEmpty()) {
            auto* subtitle = PulseLabel::label(*option.subtitle, PulseFont::regular14(),
                                               PulseColor::PulseInkSoft, this, true);
            subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(subtitle);
            accessible += QStringLiteral(". ") + *option.subtitle;
        }
        row->addLayout(texts, 1);
        row->addSpacing(8);
        m_spinner = new ActivitySpinner(PulseColor::PulseBlue, 0.8, this);
        m_spinner->hide();
        row->addWidget(m_spinner);
        setText(option.title);
        setAccessibleName(accessible);
        Appearance::current().followColorScheme(this);
    }

    void setBusy(bool busy) {
        // Showing the spinner and disabling the row go together, so a busy row cannot be clicked a
        // second time.
        m_spinner->setVisible(busy);
        setEnabled(!busy);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        DayPainting::card(painter, QRectF(rect()), 14,
                          m_emphasized ? PulseColor::PulseBlueBg : PulseColor::PulseSurface,
                          m_emphasized ? PulseColor::PulseBlueDeep : PulseColor::PulseLine);
    }

private:
    bool m_emphasized;
    ActivitySpinner* m_spinner;
};

// "Cancel": plain soft text, full width, 44 px high.
class CancelButton : public QAbstractButton {
public:
    explicit CancelButton(QWidget* parent)
        : QAbstractButton(parent) {
        setText(SlotSkipSheet::tr("Cancel"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {120, 44}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(PulseFont::regular14());
        // The button paints itself, so the style adds no disabled look; half opacity stands in for
        // it.
        painter.setPen(ThemedColor(PulseColor::PulseInkSoft, isEnabled() ? 1.0 : 0.5).resolve());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SlotSkipSheet::SlotSkipSheet(std::unique_ptr<SlotSkipSheetModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("SlotSkipSheet"));
    setWindowTitle(m_model->title());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    layout->setSpacing(14);
    auto* title =
        PulseLabel::label(m_model->title(), PulseFont::bold22(), PulseColor::PulseInk, this, true);
    title->setObjectName(QStringLiteral("SlotSkipSheetTitle"));
    layout->addWidget(title);
    for (const SlotSkipSheetModel::Option& option : m_model->options()) {
        auto* row = new OptionRow(option, this);
        // Copied by value because the connected lambda outlives the loop and its reference to the
        // option.
        const auto action = option.action;
        connect(row, &QAbstractButton::clicked, this, [this, action] { m_model->choose(action); });
        layout->addWidget(row);
        // Only OptionRow objects go into this list; the cast in apply() relies on that.
        m_options.append(row);
    }
    m_error = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad, this, true);
    m_error->setObjectName(QStringLiteral("SlotSkipSheetError"));
    layout->addWidget(m_error);
    m_cancel = new CancelButton(this);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        // Asks the model directly, so the request is held back during a skip even if the button's
        // enabled state has not caught up.
        if (!m_model->inFlight())
            emit closeRequested();
    });
    layout->addWidget(m_cancel);
    layout->addStretch(1);
    // Registered only once the rows, the error label and the cancel button exist, because apply()
    // touches all of them.
    m_model->setOnChange([this] { apply(); });
    // Neither Escape nor a close of its sheet ends it while its skip runs.
    m_guard = new BusyDismissGuard(this, [this] { return m_model->inFlight(); });
    Appearance::current().followColorScheme(this);
    // Brings the widgets to the model's current state at once, which also hides the error line
    // when there is no error.
    apply();
}

SlotSkipSheet::~SlotSkipSheet() {
    // The guard asks the model, which goes before the widget does.
    delete m_guard;
}

void SlotSkipSheet::apply() {
    const bool busy = m_model->inFlight();
    // The flag tells that a skip runs but not which option started it, so all rows turn busy
    // together.
    for (QAbstractButton* row : std::as_const(m_options))
        static_cast<OptionRow*>(row)->setBusy(busy);
    m_cancel->setEnabled(!busy);
    // An absent error hides the label, which also takes its space out of the layout.
    m_error->setVisible(m_model->errorText().has_value());
    m_error->setText(m_model->errorText().value_or(QString()));
}

QSize SlotSkipSheet::sizeHint() const {
    // 420 by 380 is a lower bound for each side on its own: a layout that asks for 400 by 450
    // gives 420 by 450.
    return QSize(420, 380).expandedTo(QWidget::sizeHint());
}

void SlotSkipSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ThemedColor(PulseColor::PulseSheet).resolve());
}
