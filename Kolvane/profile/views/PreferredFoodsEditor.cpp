/*
 * Edits a list of foods held by a model that the editor owns. Typing, Return, the plus button and
 * the chips' remove buttons call the model and change no widgets themselves. Both of the model's
 * signals lead to sync(), which redraws everything from the model's state. It calls rebuildChips()
 * first, because the steps after it work on the current set of chips.
 */
#include "profile/views/PreferredFoodsEditor.h"

#include "profile/views/ProfileRowHeader.h"
#include "profile/views/RemovableChip.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/FlowLayout.h"
#include "ui/FocusRing.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The "plus" button, blue when there is something to add.
class PlusButton : public QAbstractButton {
public:
    explicit PlusButton(QWidget* parent)
        : QAbstractButton(parent) {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // A plain field, so setting it does not repaint; the caller has to call update().
    bool active = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Blue needs both conditions: while a request is busy the button is disabled, and it turns
        // mute even if the draft could be added.
        painter.setPen(QPen(PulsePalette::color(active && isEnabled() ? PulseColor::PulseBlue
                                                                      : PulseColor::PulseInkMute),
                            2.4, Qt::SolidLine, Qt::RoundCap));
        // Taken in floating point, the centre of the 44 by 44 button is (22, 22), so each stroke
        // runs evenly from 15 to 29. QRect's own integer centre would be (21, 21).
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(c + QPointF(-7, 0), c + QPointF(7, 0));
        painter.drawLine(c + QPointF(0, -7), c + QPointF(0, 7));
        if (FocusRing::shows(this)) {
            painter.setPen(QPen(PulsePalette::color(PulseColor::PulseBlue), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 8, 8);
        }
    }
};

} // namespace

PreferredFoodsEditor::PreferredFoodsEditor(std::unique_ptr<PreferredFoodsModel> model,
                                           QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("PreferredFoodsEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    m_spinner = addProfileRowHeader(column, tr("PREFERRED FOODS"), this);

    m_empty = new PulseLabel(tr("No preferred foods yet. Add a few you like \u2014 we use them to "
                                "seed your first meal plan."),
                             this);
    m_empty->setObjectName(QStringLiteral("PreferredFoodsEmpty"));
    m_empty->setFont(PulseFont::regular14());
    m_empty->setColor(PulseColor::PulseInkSoft);
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    m_chipArea = new QWidget(this);
    m_flow = new FlowLayout(8, m_chipArea);
    m_flow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chipArea);

    m_addRow = new QWidget(this);
    auto* addLine = new QHBoxLayout(m_addRow);
    addLine->setContentsMargins(0, 0, 0, 0);
    addLine->setSpacing(8);
    m_field = new QLineEdit(m_addRow);
    m_field->setObjectName(QStringLiteral("PreferredFoodsField"));
    m_field->setAccessibleName(tr("Add a food"));
    m_field->setPlaceholderText(tr("Add a food"));
    m_field->setFont(PulseFont::regular17());
    m_field->setMinimumHeight(44);
    addLine->addWidget(m_field, 1);
    m_add = new PlusButton(m_addRow);
    m_add->setObjectName(QStringLiteral("PreferredFoodsAdd"));
    m_add->setAccessibleName(tr("Add food"));
    addLine->addWidget(m_add);
    column->addWidget(m_addRow);

    m_limit = new PulseLabel(
        tr("You've reached the maximum of %1 foods.").arg(PreferredFoodsModel::maxFoods), this);
    m_limit->setObjectName(QStringLiteral("PreferredFoodsLimit"));
    m_limit->setFont(PulseFont::medium10());
    m_limit->setColor(PulseColor::PulseInkMute);
    column->addWidget(m_limit);

    m_error = new PulseLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("PreferredFoodsError"));
    m_error->setFont(PulseFont::regular14());
    m_error->setColor(PulseColor::PulseBad);
    m_error->setWordWrap(true);
    // Plain text shows any markup in a message literally instead of rendering it.
    m_error->setTextFormat(Qt::PlainText);
    column->addWidget(m_error);

    connect(m_field, &QLineEdit::textEdited, m_model.get(), &PreferredFoodsModel::setDraft);
    KeyboardPolicy::setOwnsReturn(m_field);
    // Return goes straight to add(); the plus button's disabled state holds back clicks only.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_model->add(); });
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_model->add(); });
    connect(m_model.get(), &PreferredFoodsModel::changed, this, &PreferredFoodsEditor::sync);
    // A draft change needs the full sync(), not just the field's text, because the plus button
    // depends on canAdd().
    connect(m_model.get(), &PreferredFoodsModel::draftChanged, this, &PreferredFoodsEditor::sync);
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    applyColours();
    sync();
}

// The model is destroyed with the members, before QWidget's destructor deletes the child widgets,
// so a child's destruction must not reach the model.
PreferredFoodsEditor::~PreferredFoodsEditor() = default;

void PreferredFoodsEditor::applyColours() {
    const auto hex = [](PulseColor c) { return PulsePalette::color(c).name(QColor::HexArgb); };
    m_field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent;"
                                          " border: 1px solid %2; border-radius: 10px;"
                                          " padding: 0 12px; }")
                               .arg(hex(PulseColor::PulseInk), hex(PulseColor::PulseLine)));
}

void PreferredFoodsEditor::rebuildChips() {
    // sync() also runs for draft changes, and rebuilding then would replace every chip and lose
    // the keyboard focus of a remove button. Both lists start empty, so an empty model builds
    // nothing.
    if (m_shownFoods == m_model->foods())
        return;
    m_shownFoods = m_model->foods();
    // A chip may be the one whose button is being handled: it goes later.
    for (RemovableChip* chip : std::as_const(m_chips)) {
        m_flow->removeWidget(chip);
        // Deletion waits for the event loop, so without hiding, the old chip would stay visible
        // among the new ones until then.
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (const QString& food : std::as_const(m_shownFoods)) {
        auto* chip = new RemovableChip(food, m_chipArea);
        // The food is captured by value: removing it can bring a rebuild that replaces
        // m_shownFoods while this handler still runs, and a reference into the list would dangle.
        connect(chip, &RemovableChip::removeRequested, this,
                [this, food] { m_model->remove(food); });
        m_flow->addWidget(chip);
        m_chips.append(chip);
    }
    // A different number of chips can need a different height, so the enclosing layout is told to
    // ask again.
    m_chipArea->updateGeometry();
}

void PreferredFoodsEditor::sync() {
    rebuildChips();
    const bool busy = m_model->busy();
    if (m_field->text() != m_model->draft())
        m_field->setText(m_model->draft());
    // Comes after rebuildChips(), because newly made chips start with their buttons enabled even
    // when the model is busy.
    for (RemovableChip* chip : std::as_const(m_chips))
        chip->removeButton()->setEnabled(!busy);
    m_empty->setVisible(m_model->foods().isEmpty());
    m_chipArea->setVisible(!m_model->foods().isEmpty());
    // The add row and the limit line share one condition, so exactly one of them is on show.
    m_addRow->setVisible(!m_model->isFull());
    m_limit->setVisible(m_model->isFull());
    // The cast holds because the constructor always stores a PlusButton in m_add; the header can
    // name only the base class, as PlusButton is local to this source.
    auto* plus = static_cast<PlusButton*>(m_add);
    plus->active = m_model->canAdd();
    m_add->setEnabled(m_model->canAdd() && !busy);
    // setEnabled() repaints only when the enabled state changes, so a change of `active` alone
    // needs this.
    m_add->update();
    m_spinner->setVisible(busy);
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
}
