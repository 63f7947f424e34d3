/*
 * Lets the user choose training types for a catch-up slot, give minutes for those that take them,
 * and log or skip the training. Clicks go straight to the model, and its changed signal comes back
 * to apply, which brings the tokens, error line, buttons and type list dialog into line with it.
 * The tokens and the dialog both work on the model's selection, so a pick in the list reaches the
 * tokens through the model. The card owns the model, and the callbacks handed to child widgets
 * hold guarded pointers to it.
 */
#include "day/views/CatchUpTrainingCard.h"

#include "day/views/CatchUpCardButton.h"
#include "day/views/DayPainting.h"
#include "day/views/TrainingTokenView.h"
#include "health/TrainingTypeListModel.h"
#include "health/views/TrainingTypeListSheet.h"
#include "ui/Appearance.h"
#include "ui/FlowLayout.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The "Done" button's own green.
const QColor greenPrimary(31, 122, 61);

// Ends the token row with a dashed square and a plus, both drawn by hand; having no text, it needs
// the accessible name.
class AddTypeTile : public QAbstractButton {
public:
    explicit AddTypeTile(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("CatchUpAddTrainingType"));
        setFixedSize(46, 46);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(CatchUpTrainingCard::tr("Add a training type"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen dashed(PulsePalette::color(PulseColor::PulseLine), 1);
        dashed.setDashPattern({4, 4});
        painter.setPen(dashed);
        QPainterPath outline;
        // The half-pixel inset centres the one-pixel pen inside the widget: on a 46-wide tile the
        // outline runs from 0.5 to 45.5, so no side is cut off.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        painter.drawPath(outline);
        painter.setPen(
            QPen(PulsePalette::color(PulseColor::PulseInkMute), 2, Qt::SolidLine, Qt::RoundCap));
        const QPointF center = QRectF(rect()).center();
        painter.drawLine(center - QPointF(7, 0), center + QPointF(7, 0));
        painter.drawLine(center - QPointF(0, 7), center + QPointF(0, 7));
    }
};

} // namespace

CatchUpTrainingCard::CatchUpTrainingCard(std::unique_ptr<CatchUpTrainingCardModel> model,
                                         TrainingTypeListFactory typeList, QWidget* parent)
    : QWidget(parent)
    , m_makeTypeList(std::move(typeList))
    , m_model(model.release()) {
    // The constructor released the pointer from its unique_ptr, so this parent is what deletes the
    // model with the card.
    m_model->setParent(this);
    setObjectName(QStringLiteral("CatchUpTrainingCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* header =
        PulseLabel::label(CatchUpCards::header(m_model->inputs().slot),
                          DayPainting::catchUpEyebrowFont(), PulseColor::PulseInkSoft, this);
    header->setAccessibleName(QString());
    layout->addWidget(header);
    auto* tokens = new QWidget(this);
    m_flow = new FlowLayout(8, tokens);
    m_addTile = new AddTypeTile(tokens);
    m_flow->addWidget(m_addTile);
    layout->addWidget(tokens);
    m_suggestion = PulseLabel::label(tr("Suggested based on your recent rhythm."),
                                     PulseFont::regular14(), PulseColor::PulseInkMute, this, true);
    // Set once from the inputs; apply does not touch this line again.
    m_suggestion->setVisible(m_model->inputs().trainingSuggestion.has_value());
    layout->addWidget(m_suggestion);
    m_error = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad, this, true);
    layout->addWidget(m_error);
    m_done = new CatchUpCardButton(CatchUpCardButton::Look::primary, tr("Done"), this,
                                   ThemedColor::fixed(greenPrimary));
    m_skip = new CatchUpCardButton(CatchUpCardButton::Look::skip, tr("Skip"), this);
    layout->addWidget(m_done);
    layout->addWidget(m_skip);
    layout->addStretch(1);

    connect(m_addTile, &QAbstractButton::clicked, m_model, &CatchUpTrainingCardModel::openTypeList);
    connect(m_done, &QAbstractButton::clicked, m_model, &CatchUpTrainingCardModel::submitLog);
    connect(m_skip, &QAbstractButton::clicked, m_model, &CatchUpTrainingCardModel::skipTraining);
    connect(m_model, &CatchUpTrainingCardModel::changed, this, &CatchUpTrainingCard::apply);
    Appearance::current().followColorScheme(this, [this] { apply(); });
    // Comes last, because apply uses the token row, the error line and both buttons made above.
    apply();
}

// Asks isHidden rather than isVisible, so the answer depends on what apply set and not on whether
// the card itself is on screen.
QString CatchUpTrainingCard::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

QStringList CatchUpTrainingCard::tokenNames() const {
    return m_builtTokens;
}

// Loading is asked for when the card is shown, not when it is built; a repeated show asks again.
void CatchUpTrainingCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->loadTypes();
}

// Compares a signature of the chosen types with the one last built and replaces the whole row when
// they differ. An unchanged signature keeps the widgets, and with them the focus in a minutes
// field.
void CatchUpTrainingCard::rebuildTokens() {
    const QList<TrainingTypeItem> chosen = m_model->selectedTypes();
    // An entry joins id, name and a marker, m for a type that takes minutes and - for one that
    // does not, so a rename also rebuilds the row. The duration text is left out, so a change to
    // it alone rebuilds nothing.
    QStringList signature;
    for (const TrainingTypeItem& type : chosen)
        signature.append(
            type.id + QLatin1Char('\n') + type.name + QLatin1Char('\n') +
            (CatchUpTrainingCardModel::takesMinutes(type) ? QLatin1Char('m') : QLatin1Char('-')));
    if (signature == m_builtTokens && m_tokens.size() == chosen.size())
        return;
    // A token may be removing itself from inside its own button's signal:
    // it goes on the next turn of the event loop.
    for (QWidget* token : std::as_const(m_tokens)) {
        m_flow->removeWidget(token);
        token->hide();
        token->deleteLater();
    }
    m_tokens.clear();
    // Tokens go before the add tile, in catalogue order.
    m_flow->removeWidget(m_addTile);
    // The tokens keep these callbacks, so the pointer is guarded: with the model gone, get gives
    // an empty text and the others do nothing.
    const QPointer<CatchUpTrainingCardModel> model(m_model);
    for (const TrainingTypeItem& type : chosen) {
        const QString id = type.id;
        TrainingTokenView::Fields fields;
        fields.name = type.name;
        fields.showDuration = CatchUpTrainingCardModel::takesMinutes(type);
        fields.durationText.get = [model, id] {
            return model ? model->durationTexts().value(id) : QString();
        };
        fields.durationText.set = [model, id](const QString& text) {
            if (model)
                model->setDurationText(id, text);
        };
        auto* token = new TrainingTokenView(fields, m_addTile->parentWidget());
        connect(token, &TrainingTokenView::removeRequested, this, [model, id] {
            if (model)
                model->removeSelected(id);
        });
        m_flow->addWidget(token);
        m_tokens.append(token);
    }
    // Taken out above and added again here, so the tile follows the new tokens.
    m_flow->addWidget(m_addTile);
    m_builtTokens = signature;
}

// Runs on any model change, so it has to bear repeating: tokens are reused where possible and an
// open dialog is not opened twice.
void CatchUpTrainingCard::apply() {
    rebuildTokens();
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
    const bool busy = m_model->inFlight();
    const bool none = m_model->selectedIds().isEmpty();
    m_done->setEnabled(!none && !busy);
    // Only an empty choice dims the button. While a request is in flight with types chosen it is
    // disabled too, but stays at 1.0 and shows as busy.
    m_done->setFillOpacity(none ? 0.4 : 1.0);
    m_done->setBusy(busy);
    m_skip->setEnabled(!busy);

    // The guarded dialog pointer turns null once the dialog is deleted, which lets a later request
    // open a new one.
    if (m_model->showTypeList() && !m_typeList) {
        const QPointer<CatchUpTrainingCardModel> model(m_model);
        TrainingTypeListSheet::Fields fields;
        fields.types = m_model->allTypes();
        // The card's own choice: picks in the sheet show on the card at once.
        fields.selectedIds.get = [model] { return model ? model->selectedIds() : QSet<QString>(); };
        fields.selectedIds.set = [model](const QSet<QString>& ids) {
            if (model)
                model->setSelectedIds(ids);
        };
        // Without a factory the list gets no model; with one, the model arrives unparented and is
        // given to the list below.
        TrainingTypeListModel* listModel =
            m_makeTypeList ? m_makeTypeList(std::nullopt, nullptr) : nullptr;
        fields.model = listModel;
        fields.now = m_model->now();
        auto* listed = new TrainingTypeListSheet(fields);
        // The list's model lives as long as the list.
        if (listModel)
            listModel->setParent(listed);
        // The list shows a type added from it at once.
        connect(listed, &TrainingTypeListSheet::typeAdded, m_model,
                [model = m_model, listed](const TrainingTypeItem& type) {
                    // The type must be accepted before allTypes is read, or the list would be
                    // refreshed from the older set.
                    model->acceptAddedType(type);
                    listed->setTypes(model->allTypes());
                });
        // A sheet stacked over the catch-up sheet, not a window of its own.
        QDialog* dialog = SheetOverlay::present(
            listed, this, QStringLiteral("TrainingTypeListDialog"), QSize(360, 420));
        // A dialog the user closes has to clear the model's request as well, or showTypeList would
        // stay set after it.
        connect(dialog, &QDialog::finished, m_model, &CatchUpTrainingCardModel::closeTypeList);
        m_typeList = dialog;
    } else if (m_typeList && !m_model->showTypeList()) {
        // Covers the other direction, where the model withdraws the request while the dialog is
        // still there.
        m_typeList->close();
    }
}
