/*
 * Shows the active day type as a clickable chip and runs the picker that switches it. The chip's
 * text, icon and visibility are read afresh from the model whenever they are needed, and the
 * model's changed signal triggers refresh. Opening the picker hands it a copy of the types, the
 * active id and a callback into the model. The picker awaits that callback in a coroutine, during
 * which its rows are locked, and then closes or shows an alert. Both sides hold weak pointers,
 * since row, model or picker may be gone before a switch ends.
 */
#include "day/views/DayTypeChipRow.h"

#include "day/views/DayPainting.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/CloseCircleButton.h"
#include "ui/MessageSheet.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A task that is finished as soon as it starts, for the case where the model is gone but the
// caller still needs something to await.
QCoro::Task<> noSwitch() {
    co_return;
}

// One type of the picker: its display name, its description and a trailing
// mark (a check on the current type, a spinner while switching to it).
class DayTypeRow : public QAbstractButton {
public:
    DayTypeRow(DayAvailableTargetType type, QWidget* parent)
        : QAbstractButton(parent)
        , m_type(std::move(type)) {
        setObjectName(m_type.id);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(56);
        setAccessibleName(name());
        setAccessibleDescription(m_type.description);
        m_spinner = new ActivitySpinner(PulseColor::PulseBlue, 0.8, this);
        m_spinner->hide();
    }
    QString name() const { return DayTypeChoice::displayName(m_type.name, m_type.inferOnTraining); }
    // The two marks share one place. While `selecting` is true the spinner shows and paintEvent
    // leaves the check out, even if the row is also the current one.
    void setMark(bool current, bool selecting) {
        m_current = current;
        m_selecting = selecting;
        m_spinner->setVisible(selecting);
        update();
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }
    // A long description wraps: the row grows to show all of it.
    bool hasHeightForWidth() const override { return true; }
    // The text gets the width less 8 for the side insets and 32 for the mark column, so 360 leaves
    // 320. The height adds 6 above, 22 for the name line and 6 below: a description 17 high gives
    // 51, raised to the minimum of 56, and one 34 high gives 68. The 10000 only leaves room to
    // wrap.
    int heightForWidth(int width) const override {
        const QRect text(0, 0, qMax(1, width - 8 - 32), 10000);
        const int description =
            QFontMetrics(PulseFont::regular14())
                .boundingRect(text, Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
                              m_type.description)
                .height();
        return qMax(56, 6 + 22 + description + 6);
    }
    ActivitySpinner* spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // These insets and the offsets 22 and 32 below are the ones heightForWidth counts with;
        // change them together, or a long description is cut off or leaves a gap.
        const QRectF area = QRectF(rect()).adjusted(4, 6, -4, -6);
        painter.setFont(PulseFont::heavy15());
        painter.setPen(PulsePalette::color(PulseColor::PulseInk));
        painter.drawText(area.adjusted(0, 0, -32, 0), Qt::AlignTop | Qt::AlignLeft, name());
        painter.setFont(PulseFont::regular14());
        painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
        painter.drawText(area.adjusted(0, 22, -32, 0),
                         Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, m_type.description);
        const QRectF mark(area.right() - 20, area.top(), 20, 20);
        const QColor blue = PulsePalette::color(PulseColor::PulseBlue);
        if (m_current && !m_selecting) {
            DayPainting::checkmark(painter, mark.adjusted(3, 3, -3, -3), blue, 2);
        }
    }

    void resizeEvent(QResizeEvent*) override {
        // Where the check mark goes: the spinner takes its place while switching.
        const QSize side = m_spinner->sizeHint();
        // Centres the spinner on the check mark's 20 by 20 box: at a width of 360 the box spans
        // 336 to 356, so the centre is x 346, y 16.
        m_spinner->move(width() - 4 - 10 - side.width() / 2, 6 + 10 - side.height() / 2);
    }

private:
    DayAvailableTargetType m_type;
    bool m_current = false;
    bool m_selecting = false;
    ActivitySpinner* m_spinner = nullptr;
};

// The list of the user's day types; a tap on another type switches the day
// and closes the sheet, a failure shows the alert and keeps the sheet open.
class DayTypePickerSheet : public QWidget {
public:
    using OnSelect = std::function<QCoro::Task<>(QString)>;

    DayTypePickerSheet(QList<DayAvailableTargetType> types, QString currentId, OnSelect onSelect,
                       QWidget* parent)
        : QWidget(parent)
        , m_types(std::move(types))
        , m_currentId(std::move(currentId))
        , m_onSelect(std::move(onSelect)) {
        setObjectName(QStringLiteral("DayTypePickerSheet"));
        setWindowTitle(tr("Day type"));
        Appearance::current().followColorScheme(this);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 16);
        auto* top = new QHBoxLayout;
        CloseCircleButton::Fields close;
        close.diameter = 32;
        close.glass = false;
        auto* closeButton = new CloseCircleButton(close, this);
        connect(closeButton, &CloseCircleButton::clicked, this, [this] { closeSheet(); });
        top->addWidget(closeButton);
        top->addStretch(1);
        top->addWidget(PulseLabel::label(tr("Day type"), PulseFont::makeSystem(15, QFont::DemiBold),
                                         PulseColor::PulseInk, this));
        top->addStretch(1);
        // As wide as the close button on the other side, which keeps the title in the middle.
        top->addSpacing(32);
        layout->addLayout(top);
        for (const DayAvailableTargetType& type : m_types) {
            auto* row = new DayTypeRow(type, this);
            connect(row, &QAbstractButton::clicked, this, [this, id = type.id] { select(id); });
            m_rows.append(row);
            layout->addWidget(row);
        }
        layout->addWidget(PulseLabel::label(
            tr("Switching applies to the day you're viewing. Use the chat to add or edit day "
               "types."),
            PulseFont::makeSystem(14, QFont::Normal), PulseColor::PulseInkSoft, this, true));
        layout->addStretch(1);
        updateRows();
    }

    // Lets one switch run at a time. A tap on the current type does nothing and leaves the sheet
    // open. The id is stored before run starts, so the rows are already locked when the callback
    // is called.
    void select(const QString& id) {
        if (m_selectingId || id == m_currentId)
            return;
        m_selectingId = id;
        updateRows();
        run(id);
    }

private:
    // Does nothing when the picker is not inside a sheet.
    void closeSheet() {
        if (QWidget* sheet = SheetOverlay::sheetOf(this); sheet && sheet != this)
            sheet->close();
    }

    // The id is taken by value, as a reference could dangle once the coroutine suspends. `self`
    // tells whether the picker outlived the wait, and the local copy of the callback stays alive
    // even if the picker does not.
    QCoro::Task<> run(QString id) {
        const QPointer<DayTypePickerSheet> self(this);
        const OnSelect onSelect = m_onSelect;
        bool ok = false;
        try {
            QCoro::Task<> switching = onSelect(id);
            co_await switching;
            ok = true;
        } catch (const std::exception&) {
        }
        // After the wait the picker may be destroyed, so no member may be touched before this
        // check.
        if (!self)
            co_return;
        // Unlocks the rows on success and on failure alike; after a failure the user can then try
        // again from the same sheet.
        self->m_selectingId.reset();
        self->updateRows();
        if (ok) {
            self->closeSheet();
            co_return;
        }
        auto* alert = new MessageSheet(tr("Could not switch day type"),
                                       tr("Check your connection and try again."));
        alert->setObjectName(QStringLiteral("DayTypeSwitchAlert"));
        MessageSheet::present(alert, self, QStringLiteral("DayTypeSwitchAlertSheet"));
    }

    // Relies on m_rows and m_types having the same order and length. During a switch from type A
    // to type B, A keeps its check, B shows the spinner and each row is disabled.
    void updateRows() {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const DayAvailableTargetType& type = m_types[i];
            m_rows[i]->setMark(type.id == m_currentId, m_selectingId == type.id);
            m_rows[i]->setEnabled(!m_selectingId);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseSheet));
    }

private:
    QList<DayAvailableTargetType> m_types;
    // Stays the type that was active when the picker opened; a successful switch closes the sheet
    // instead of updating it.
    QString m_currentId;
    OnSelect m_onSelect;
    // Set from the tap until the switch ends; while it has a value, further taps are refused.
    std::optional<QString> m_selectingId;
    QList<DayTypeRow*> m_rows;
    Q_DECLARE_TR_FUNCTIONS(DayTypePickerSheet)
};

QFont chipFont() {
    return PulseFont::makeSystem(14, PulseFont::heavy);
}

} // namespace

DayTypeChipRow::DayTypeChipRow(std::unique_ptr<DayTypeChipModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("DayTypeChipRow"));
    setCursor(Qt::PointingHandCursor);
    // The chip is a button: Tab reaches it, and Space or Return opens the picker.
    setFocusPolicy(Qt::TabFocus);
    Appearance::current().followColorScheme(this);
    connect(m_model.get(), &DayTypeChipModel::changed, this, &DayTypeChipRow::refresh);
    refresh();
}

DayTypeChipRow::~DayTypeChipRow() = default;

void DayTypeChipRow::setDate(const QString& date) {
    m_model->setDate(date);
}

std::optional<DayTypeChoice::Chip> DayTypeChipRow::chip() const {
    return m_model->chip();
}

// Without a chip the whole row is hidden and gives up its place in the layout. The size hint
// depends on the name's width, so the layout has to be told as well as the painting.
void DayTypeChipRow::refresh() {
    const auto shown = chip();
    setVisible(shown.has_value());
    if (shown) {
        setAccessibleName(shown->accessibleLabel);
        setAccessibleDescription(tr("Click to switch day type"));
    }
    updateGeometry();
    update();
}

QSize DayTypeChipRow::sizeHint() const {
    return {int(chipRect().right() + 12), 14 + 8 + 8 + 8};
}

// The one source for the chip's place, shared by the size hint, the painting and the hit test. An
// icon adds 15 plus a gap of 4: with a name 60 wide the chip spans x 12 to 91, and sizeHint adds
// 12 to make 103.
QRectF DayTypeChipRow::chipRect() const {
    const auto shown = chip();
    const qreal text = shown ? QFontMetricsF(chipFont()).horizontalAdvance(shown->displayName) : 0;
    const qreal icon = shown && shown->icon ? 15 + 4 : 0;
    return {12, 4, icon + text, 22};
}

void DayTypeChipRow::paintEvent(QPaintEvent*) {
    const auto shown = chip();
    if (!shown)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue = PulsePalette::color(PulseColor::PulseBlue);
    QRectF area = chipRect();
    if (shown->icon) {
        const QRectF box(area.left(), area.center().y() - 7.5, 15, 15);
        // The check mark is drawn as strokes; other icon names are looked up as template images.
        if (*shown->icon == QLatin1String("checkmark"))
            DayPainting::checkmark(painter, box.adjusted(2, 2, -2, -2), blue, 2);
        else
            TemplateImage::paint(painter, DayPainting::iconPath(*shown->icon), box, blue);
        // Skips the icon's 15 and the gap of 4 counted in chipRect, so the name starts right after
        // them.
        area.setLeft(area.left() + 19);
    }
    painter.setFont(chipFont());
    painter.setPen(blue);
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, shown->displayName);
}

// The widget can be wider than the chip, so a release beside it is ignored.
void DayTypeChipRow::mouseReleaseEvent(QMouseEvent* event) {
    if (chipRect().contains(event->position()))
        openPicker();
}

void DayTypeChipRow::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the number pad carries KeypadModifier, which must not count as a modifier
    // here. Auto-repeat is left out so that a held key does not keep asking for the picker.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter)) {
        openPicker();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Does nothing without an active type or while a picker is still there. m_picker is a QPointer and
// turns null when the dialog is destroyed, which allows the next opening.
void DayTypeChipRow::openPicker() {
    const std::optional<QString> active = m_model->activeTypeId();
    if (!active || m_picker)
        return;
    const QPointer<DayTypeChipModel> model(m_model.get());
    auto onSelect = [model](QString id) -> QCoro::Task<> {
        // The picker closes with its row: a switch asked for by then is dropped.
        return model ? model->select(std::move(id)) : noSwitch();
    };
    auto* sheet = new DayTypePickerSheet(m_model->availableTypes(), *active, onSelect, nullptr);
    // A sheet of the window, not a window of its own.
    m_picker =
        SheetOverlay::present(sheet, this, QStringLiteral("DayTypePickerPanel"), QSize(420, 420));
}
