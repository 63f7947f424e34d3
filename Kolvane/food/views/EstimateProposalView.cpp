/*
 * Presents a food estimate for checking, correcting and logging, as a scrolling column above a
 * fixed bar. User actions go to the model, and its signals come back to the refresh methods, which
 * read the state anew instead of receiving it as arguments. The proposal's own sections are thrown
 * away and rebuilt on a change, while the corrections section and the log bar are built once and
 * updated in place, so typed text and focus survive. The duplicate prompt is a separate sheet that
 * opens, is replaced or closes as the model's dupPrompt changes.
 */
#include "food/views/EstimateProposalView.h"

#include "food/views/EstimateErrorBanner.h"
#include "food/views/EstimateNumberField.h"
#include "food/views/EstimateViewPieces.h"
#include "food/views/FoodViewPieces.h"
#include "ui/Appearance.h"
#include "ui/EstimateBadge.h"
#include "ui/EstimateTexts.h"
#include "ui/EstimateTwoRowMacros.h"
#include "ui/FlowLayout.h"
#include "ui/MessageSheet.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using Edit = EstimateProposalModel::Edit;

namespace {

// One line of the corrections box. The label is kept untranslated, because the table is built
// before a translator can be relied on; the constructor passes it through tr.
struct CorrectionRow {
    const char* label;
    const char* suffix;
    PulseColor accent;
    Edit field;
};

// Fat stands before carbohydrates here.
const CorrectionRow kCorrections[] = {
    {QT_TRANSLATE_NOOP("EstimateProposalView", "Full plate weight"), "g", PulseColor::PulseInk,
     Edit::quantity},
    {QT_TRANSLATE_NOOP("EstimateProposalView", "Protein /100g"), "g", PulseColor::PulseBlue,
     Edit::protein},
    {QT_TRANSLATE_NOOP("EstimateProposalView", "Fat /100g"), "g", PulseColor::PulseFat, Edit::fat},
    {QT_TRANSLATE_NOOP("EstimateProposalView", "Carbs /100g"), "g", PulseColor::PulseCarb,
     Edit::carbs},
    {QT_TRANSLATE_NOOP("EstimateProposalView", "Calories /100g"), "kcal", PulseColor::PulseInk,
     Edit::kcal},
};

class BottomBar : public QWidget {
public:
    // The bar's colours are looked up at paint time, so following the colour scheme needs no
    // stored colours to be renewed.
    explicit BottomBar(QWidget* parent)
        : QWidget(parent) {
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ThemedColor(PulseColor::PulseSheet).resolve());
        painter.fillRect(QRect(0, 0, width(), 1), ThemedColor(PulseColor::PulseLineSoft).resolve());
    }
};

// A candidate chip: its label on a capsule.
class DupChip : public QAbstractButton {
public:
    DupChip(const QString& label, QWidget* parent)
        : QAbstractButton(parent) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        Appearance::current().followColorScheme(this);
    }
    // Leaves 12 pixels beside the text and 8 above and below it: a label 100 wide and 18 high asks
    // for 124 x 34. The font has to be the one paintEvent uses, or the text would not fit its
    // capsule.
    QSize sizeHint() const override {
        const QFontMetrics metrics(PulseFont::makeSystem(13, QFont::Black));
        return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 16};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(ThemedColor(PulseColor::PulseSurface2).resolve());
        painter.setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
        // Half the height as the radius makes the ends full half circles.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setFont(PulseFont::makeSystem(13, QFont::Black));
        painter.setPen(ThemedColor(PulseColor::PulseInk).resolve());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

class InfoSymbol : public QWidget {
public:
    explicit InfoSymbol(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paint(painter, TemplateImage::symbolPath(QStringLiteral("info.circle")),
                             QRectF(rect()), ThemedColor(PulseColor::PulseInkMute).resolve());
    }
};

// "FIX SOMETHING" with a chevron at the trailing edge: up while open.
class SectionHeader : public QAbstractButton {
public:
    explicit SectionHeader(QWidget* parent)
        : QAbstractButton(parent) {
        setText(EstimateProposalView::tr("FIX SOMETHING"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        // A click flips the checked state by itself; refreshCorrections then sets it from the
        // model, which has the last word on whether the section is open.
        setCheckable(true);
        Appearance::current().followColorScheme(this);
    }
    // The 32 extra pixels hold the 14-pixel chevron and leave 18 between it and the text.
    QSize sizeHint() const override {
        return {QFontMetrics(PulseEyebrow::font()).horizontalAdvance(text()) + 32, 24};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = ThemedColor(PulseColor::PulseInkMute).resolve();
        painter.setFont(PulseEyebrow::font());
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
        TemplateImage::paint(painter,
                             TemplateImage::symbolPath(isChecked()
                                                           ? QStringLiteral("chevron.up")
                                                           : QStringLiteral("chevron.down")),
                             QRectF(width() - 14, (height() - 14) / 2.0, 14, 14), color);
    }
};

// Tells whether the rounded value can be cast to qint64 and still be exact. The limit lies just
// under 2^53 (about 9.007e15), up to which a double holds whole numbers without gaps. NaN and
// infinity fail the finite test; casting them would be undefined behaviour.
bool hasWholeForm(double value) {
    const double rounded = std::round(value);
    return std::isfinite(rounded) && std::abs(rounded) <= 9.0e15;
}

} // namespace

EstimateProposalView::EstimateProposalView(std::unique_ptr<EstimateProposalModel> model,
                                           QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("EstimateProposalView"));
    // frame is the outer layout that later takes the log bar, content the widget that scrolls and
    // column its layout. Sections added to column scroll; the bar added to frame stays in place.
    const auto [frame, content, column] = EstimateViewPieces::scrollingColumn(this);
    m_content = column;

    // The corrections section, last in the scrolling stack.
    auto* corrections = new QWidget(content);
    m_corrections = corrections;
    auto* correctionsColumn = new QVBoxLayout(corrections);
    correctionsColumn->setContentsMargins(0, 0, 0, 0);
    correctionsColumn->setSpacing(12);
    m_correctionsHeader = new SectionHeader(corrections);
    m_correctionsHeader->setObjectName(QStringLiteral("fixSomething"));
    connect(m_correctionsHeader, &QAbstractButton::clicked, this, [this] {
        // A tap folds the section open or shut; reduce motion skips the fold.
        m_foldNext = !Appearance::current().reduceMotion();
        // The flag holds for this call alone. A correctionsToggled emitted inside it runs
        // refreshCorrections directly, which then folds; an editsSeeded that comes at another time
        // finds the flag cleared and starts no animation.
        m_model->toggleCorrections();
        m_foldNext = false;
    });
    correctionsColumn->addWidget(m_correctionsHeader);
    m_correctionsBody = new QWidget(corrections);
    auto* body = new QVBoxLayout(m_correctionsBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    auto* fieldsBox = new EstimateBox({}, m_correctionsBody);
    auto* fieldsColumn = new QVBoxLayout(fieldsBox);
    fieldsColumn->setContentsMargins(12, 0, 12, 0);
    fieldsColumn->setSpacing(0);
    bool first = true;
    // Dividers go between fields and not above the first, so five rows get four lines.
    for (const CorrectionRow& row : kCorrections) {
        if (!first)
            fieldsColumn->addWidget(EstimateViewPieces::divider(fieldsBox));
        first = false;
        auto* field = new EstimateNumberField(
            {tr(row.label), m_model->edit(row.field), QString::fromLatin1(row.suffix), row.accent},
            fieldsBox);
        const Edit which = row.field;
        // Runs when the field commits, not on each keystroke, so the model never receives a
        // half-typed number from it.
        connect(field, &EstimateNumberField::valueEdited, this,
                [this, which](double value) { m_model->setEdit(which, value); });
        fieldsColumn->addWidget(field);
        // Fields are appended in table order, which correctionField relies on to turn a table
        // index into a field.
        m_correctionFields.append(field);
    }
    body->addWidget(fieldsBox);
    body->addWidget(PulseLabel::label(tr("Or tell us what to change"), PulseFont::medium10(),
                                      PulseColor::PulseInkMute, m_correctionsBody));
    auto* noteBox = new EstimateBox({}, m_correctionsBody);
    auto* noteLayout = new QVBoxLayout(noteBox);
    noteLayout->setContentsMargins(12, 12, 12, 12);
    m_note = new QPlainTextEdit(noteBox);
    m_note->setPlaceholderText(tr("e.g. it was cooked in butter, not oil"));
    m_note->setAccessibleName(tr("Or tell us what to change"));
    m_note->setFont(PulseFont::regular14());
    m_note->setFrameShape(QFrame::NoFrame);
    // Without this the Tab key would type a tab into the note and keyboard users could not move on
    // to the button.
    m_note->setTabChangesFocus(true);
    m_note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Room for three lines of text: with a line spacing of 17 the height is 17 * 3 + 10 = 61.
    // Longer notes scroll inside.
    m_note->setFixedHeight(QFontMetrics(m_note->font()).lineSpacing() * 3 + 10);
    // The palette holds resolved colours, so the same steps run once now and again on a change of
    // colour scheme.
    const auto recolorNote = [this] {
        QPalette palette = m_note->palette();
        palette.setColor(QPalette::Text, ThemedColor(PulseColor::PulseInk).resolve());
        palette.setColor(QPalette::PlaceholderText,
                         ThemedColor(PulseColor::PulseInkQuiet).resolve());
        m_note->setPalette(palette);
    };
    recolorNote();
    Appearance::current().followColorScheme(m_note, recolorNote);
    // textChanged also fires when the text is set from code, which is why refreshCorrections
    // blocks signals while it writes the note.
    connect(m_note, &QPlainTextEdit::textChanged, this,
            [this] { m_model->setCorrectionNote(m_note->toPlainText()); });
    noteLayout->addWidget(m_note);
    body->addWidget(noteBox);
    m_updateButton = new EstimateBarButton({updateTitle(false), PulseFont::heavy15(),
                                            PulseColor::PulseBlue, PulseColor::PulseBlueBg, 44, 8},
                                           m_correctionsBody);
    m_updateButton->setObjectName(QStringLiteral("updateButton"));
    // The button passes no values: field edits and the note have already been handed to the model
    // by their own signals.
    connect(m_updateButton, &QAbstractButton::clicked, m_model.get(),
            &EstimateProposalModel::applyCorrections);
    body->addWidget(m_updateButton);
    correctionsColumn->addWidget(m_correctionsBody);
    m_content->addWidget(corrections);
    // The stretch takes up spare height below the sections, so a short estimate stays at the top.
    // It has to stay last in the column; rebuildProposal inserts near the front for that reason.
    m_content->addStretch(1);

    // The log bar.
    auto* bar = new BottomBar(this);
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(16, 12, 16, 12);
    barColumn->setSpacing(12);
    QStringList meals;
    for (EstimateMealType meal : allEstimateMealTypes)
        meals.append(mealTitle(meal));
    m_mealPicker = new EstimateSegmentedPicker(meals, tr("Meal"), bar);
    // The meal's enum value serves as the segment index here, and the handler below goes back
    // through allEstimateMealTypes. Both agree only while that array lists the meals in enum order
    // from zero; a reordered array would select one meal and store another.
    m_mealPicker->setCurrent(static_cast<int>(m_model->mealType()));
    connect(m_mealPicker, &EstimateSegmentedPicker::chosen, this, [this](int index) {
        m_model->setMealType(allEstimateMealTypes[static_cast<std::size_t>(index)]);
    });
    // Covers a meal that is changed in the model by something other than this picker.
    connect(m_model.get(), &EstimateProposalModel::mealTypeChanged, this,
            [this] { m_mealPicker->setCurrent(static_cast<int>(m_model->mealType())); });
    barColumn->addWidget(m_mealPicker);
    auto* caution = PulseLabel::label(
        tr("These numbers are estimates. Logging adds the full portion to your day."),
        PulseFont::medium10(), PulseColor::PulseInkMute, bar, true);
    caution->setAlignment(Qt::AlignHCenter);
    barColumn->addWidget(caution);
    m_logButton = new EstimateBarButton({logTitle(false), PulseFont::heavy17()}, bar);
    m_logButton->setObjectName(QStringLiteral("logButton"));
    connect(m_logButton, &QAbstractButton::clicked, m_model.get(),
            &EstimateProposalModel::logEstimate);
    barColumn->addWidget(m_logButton);
    // Added to the outer layout, so the log button remains in reach however long the proposal is.
    frame->addWidget(bar);

    connect(m_model.get(), &EstimateProposalModel::errorStateChanged, this,
            &EstimateProposalView::refreshBanner);
    connect(m_model.get(), &EstimateProposalModel::proposalChanged, this,
            &EstimateProposalView::rebuildProposal);
    connect(m_model.get(), &EstimateProposalModel::busyChanged, this,
            &EstimateProposalView::refreshButtons);
    // More or fewer visible assumptions take the same full rebuild as a new proposal; there is no
    // partial update.
    connect(m_model.get(), &EstimateProposalModel::assumptionsChanged, this,
            &EstimateProposalView::rebuildProposal);
    connect(m_model.get(), &EstimateProposalModel::correctionsToggled, this,
            &EstimateProposalView::refreshCorrections);
    // Newly seeded edits have to be copied into the number fields, which hold their own values and
    // do not watch the model.
    connect(m_model.get(), &EstimateProposalModel::editsSeeded, this,
            &EstimateProposalView::refreshCorrections);
    connect(m_model.get(), &EstimateProposalModel::dupPromptChanged, this,
            &EstimateProposalView::showDupPrompt);
    connect(m_model.get(), &EstimateProposalModel::closeRequested, this,
            &EstimateProposalView::closeRequested);
    // The signals report later changes only, so the state the model already has is shown by hand.
    // The banner comes first because rebuildProposal reads m_banner to choose its place in the
    // column.
    refreshBanner();
    rebuildProposal();
    refreshCorrections();
    refreshButtons();
    Appearance::current().followColorScheme(this);
}

// The prompt's handlers use the model through this view, so the sheet is removed while both still
// exist. It is cut from the model first, so that closing the view cannot count as an answer. With
// no prompt open both pointers are null and nothing happens.
EstimateProposalView::~EstimateProposalView() {
    if (m_dupDialog)
        m_dupDialog->disconnect(m_model.get());
    delete m_dupSheet.data();
}

QString EstimateProposalView::updateTitle(bool submitting) {
    return submitting ? tr("Updating") : tr("Update estimate");
}

QString EstimateProposalView::logTitle(bool confirming) {
    return confirming ? tr("Logging") : tr("Log this estimate");
}

// Rounds both figures to whole kilocalories: 412.6 computed against 380.2 stated reads as 413
// against 380. Both have to pass hasWholeForm for the integer route; if one is NaN, infinite or
// huge, both are written by wholeText instead.
QString EstimateProposalView::kcalNote(const EstimateKcalBalanceWarning& warning) {
    if (hasWholeForm(warning.computed) && hasWholeForm(warning.stated))
        return EstimateTexts::kcalBalanceNoteText(static_cast<qint64>(std::round(warning.computed)),
                                                  static_cast<qint64>(std::round(warning.stated)));
    // Looked up in the EstimateTexts context, not this class's, so a translation has to be filed
    // there to be found. Passing both strings to one arg call fills the two places in a single
    // pass.
    return QCoreApplication::translate(
               "EstimateTexts",
               "Calorie balance note. Computed from macros is %1 kcal vs stated %2 kcal.")
        .arg(EstimateViewPieces::wholeText(warning.computed),
             EstimateViewPieces::wholeText(warning.stated));
}

// Finds the field by its row in kCorrections: Edit::fat stands third, so it gives the field at
// index 2. A value without a row gives null; refreshCorrections may skip the test because it asks
// only for fields taken from the table.
EstimateNumberField* EstimateProposalView::correctionField(Edit field) const {
    for (qsizetype i = 0; i < qsizetype(std::size(kCorrections)); ++i) {
        if (kCorrections[i].field == field)
            return m_correctionFields.at(i);
    }
    return nullptr;
}

void EstimateProposalView::refreshBanner() {
    // Signals are wired only for a banner that follow returns; on null there is nothing to
    // connect. Its action leaves the view as closeRequested, while a dismissal goes to the model,
    // which owns the error.
    if (EstimateErrorBanner* made =
            EstimateErrorBanner::follow(m_banner, m_content, m_model->errorState())) {
        connect(made, &EstimateErrorBanner::actionRequested, this,
                &EstimateProposalView::closeRequested);
        connect(made, &EstimateErrorBanner::dismissed, m_model.get(),
                &EstimateProposalModel::clearError);
    }
}

// Everything built here is a child of one sections widget, so a single delete clears the previous
// proposal. The pointer is reset at once because the early return below would otherwise leave it
// dangling for the next call to delete again.
void EstimateProposalView::rebuildProposal() {
    delete m_proposalSections;
    m_proposalSections = nullptr;
    const std::optional<ProposeFoodEstimateResponse>& proposal = m_model->proposal();
    // Without a proposal there is nothing to correct, so the whole section goes, header included.
    m_corrections->setVisible(proposal.has_value());
    if (!proposal)
        return;
    auto* sections = new QWidget(m_content->parentWidget());
    m_proposalSections = sections;
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Summary.
    auto* summary = new QVBoxLayout;
    summary->setSpacing(8);
    auto* nameRow = new QHBoxLayout;
    auto* name = PulseLabel::label(proposal->name, PulseFont::heavy17(), PulseColor::PulseInk,
                                   sections, true);
    name->setObjectName(QStringLiteral("proposalName"));
    // The name takes the spare width and the badge keeps its natural one; both are held to the
    // top, so the badge stays beside the first line of a long name.
    nameRow->addWidget(name, 1, Qt::AlignTop);
    nameRow->addSpacing(8);
    // Medium confidence alone counts as reviewed; the other levels get the plain, muted badge.
    const bool reviewed = proposal->confidence == EstimateConfidence::medium;
    nameRow->addWidget(
        new EstimateBadge({reviewed ? tr("Reviewed estimate") : tr("Estimated"),
                           reviewed ? PulseColor::PulseBlue : PulseColor::PulseInkMute},
                          sections),
        0, Qt::AlignTop);
    summary->addLayout(nameRow);
    // A second badge tells where the weight came from, in these two cases only. A measured weight
    // is still labelled an estimate.
    if (proposal->weightSource == EstimateWeightSource::measured ||
        proposal->weightSource == EstimateWeightSource::userStated) {
        const QString text = proposal->weightSource == EstimateWeightSource::measured
                                 ? tr("Camera estimate")
                                 : tr("You stated");
        summary->addWidget(new EstimateBadge({text, PulseColor::PulseInkMute}, sections), 0,
                           Qt::AlignLeft);
    }
    column->addLayout(summary);

    // The amounts are filled by position: calories, protein, carbohydrates, fat. Carbohydrates
    // stand before fat here, unlike in kCorrections, so swapping two of them would compile and
    // show wrong figures.
    const auto amounts = [](const EstimateMacroSet& set) {
        return EstimateTwoRowMacros::Amounts{set.kcal, set.proteinG, set.carbsG, set.fatG};
    };
    column->addWidget(new EstimateTwoRowMacros(
        {amounts(proposal->per100g), amounts(proposal->fullPortion), proposal->fullQuantityG},
        sections));

    // Assumptions.
    if (!proposal->assumptions.isEmpty()) {
        auto* assumptions = new QVBoxLayout;
        assumptions->setSpacing(8);
        assumptions->addWidget(EstimateViewPieces::eyebrow(tr("WHAT WE ASSUMED"), sections));
        // The proposal's full list decides whether the section exists; the model decides which of
        // its lines are shown at the moment.
        for (const QString& line : m_model->visibleAssumptions()) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(PulseLabel::label(QStringLiteral("\u2022"), PulseFont::regular14(),
                                             PulseColor::PulseInkMute, sections),
                           0, Qt::AlignTop);
            row->addWidget(PulseLabel::label(line, PulseFont::regular14(), PulseColor::PulseInkSoft,
                                             sections, true),
                           1);
            assumptions->addLayout(row);
        }
        // No title means no button.
        if (const std::optional<QString> title = m_model->assumptionsButtonTitle()) {
            QPushButton* more = EstimateViewPieces::textButton(
                *title, PulseFont::makeSystem(13, QFont::Black), PulseColor::PulseBlue, sections);
            more->setObjectName(QStringLiteral("showAllAssumptions"));
            connect(more, &QPushButton::clicked, m_model.get(), [this] {
                // The section is rebuilt: leave the button's handler first.
                QMetaObject::invokeMethod(m_model.get(), &EstimateProposalModel::toggleAssumptions,
                                          Qt::QueuedConnection);
            });
            assumptions->addWidget(more, 0, Qt::AlignLeft);
        }
        column->addLayout(assumptions);
    }

    // Calorie-balance note.
    if (proposal->kcalBalanceWarning) {
        auto* note = new EstimateBox({PulseColor::PulseSurface, ThemedColor::clear(), 8}, sections);
        note->setObjectName(QStringLiteral("kcalNote"));
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        row->addWidget(new InfoSymbol(note), 0, Qt::AlignTop);
        row->addWidget(PulseLabel::label(kcalNote(*proposal->kcalBalanceWarning),
                                         PulseFont::medium10(), PulseColor::PulseInkMute, note,
                                         true),
                       1);
        column->addWidget(note);
    }

    // Duplicate candidates.
    if (!proposal->dupCandidates.isEmpty()) {
        column->addWidget(PulseLabel::label(tr("Did you mean one of these?"),
                                            PulseFont::regular14(), PulseColor::PulseInkSoft,
                                            sections));
        auto* chips = new QWidget(sections);
        auto* flow = new FlowLayout(8, chips);
        for (const EstimateDupCandidate& candidate : proposal->dupCandidates) {
            auto* chip = new DupChip(
                EstimateTexts::dupCandidateLabel(candidate.name, candidate.brand), chips);
            // The id makes the name unique per candidate, so one with id 42 is found as "dup:42".
            chip->setObjectName(QStringLiteral("dup:") + candidate.id);
            // The candidate is captured as a copy, since the loop's reference is gone by the time
            // the chip is clicked.
            connect(chip, &QAbstractButton::clicked, m_model.get(),
                    [this, candidate] { m_model->openDupPrompt(candidate); });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }

    // The banner, when present, holds slot 0 and the sections go to slot 1; without it they take
    // slot 0. Either way they land above the corrections section and the closing stretch.
    const int at = m_banner ? 1 : 0;
    m_content->insertWidget(at, sections);
}

// Brings the corrections section in line with the model, after a toggle as well as after new edits
// were seeded, so it has to be harmless when nothing has changed.
void EstimateProposalView::refreshCorrections() {
    const bool open = m_model->showCorrections();
    m_correctionsHeader->setChecked(open);
    // A fold starts only when a tap asked for it and the wanted state differs from the one on
    // screen. Otherwise the visibility is set at once, provided no fold is running.
    if (m_foldNext && open != m_correctionsBody->isVisible())
        fold(open);
    else if (!m_fold)
        m_correctionsBody->setVisible(open);
    for (const CorrectionRow& row : kCorrections)
        correctionField(row.field)->setValue(m_model->edit(row.field));
    // Writing equal text again would throw the cursor back to the start and clear the undo history
    // while the user types.
    if (m_note->toPlainText() != m_model->correctionNote()) {
        // Keeps this write from coming back to the model as if the user had typed it.
        const QSignalBlocker block(m_note);
        m_note->setPlainText(m_model->correctionNote());
    }
    m_correctionsHeader->update();
}

// Animates the body's maximum height, which squeezes the layout without touching the fields.
// Deleting a running fold first stops it without its finished signal, so its handler cannot
// interfere with the new one.
void EstimateProposalView::fold(bool open) {
    delete m_fold;
    const int full = m_correctionsBody->sizeHint().height();
    auto* fold = new QPropertyAnimation(m_correctionsBody, "maximumHeight", this);
    m_fold = fold;
    fold->setDuration(180);
    fold->setEasingCurve(QEasingCurve::OutCubic);
    // Shutting starts from the present height, so a section caught at 140 of 320 pixels while
    // opening shrinks from 140 instead of jumping to its full size.
    fold->setStartValue(open ? 0 : m_correctionsBody->height());
    fold->setEndValue(open ? full : 0);
    // The body has to be visible in both directions: to be seen growing, and to stay on screen
    // until a closing fold has ended.
    m_correctionsBody->setVisible(true);
    connect(fold, &QPropertyAnimation::finished, this, [this, open] {
        // The limit is lifted after the fold. Left at 0 it would keep the body flat when it is
        // next shown without animation, and left at the full height it would stop the body from
        // growing with its contents.
        m_correctionsBody->setMaximumHeight(QWIDGETSIZE_MAX);
        m_correctionsBody->setVisible(open && m_model->showCorrections());
    });
    fold->start(QAbstractAnimation::DeleteWhenStopped);
}

// Each look is read, changed and written back, so the font and colours given in the constructor
// are kept. A running update disables both buttons; a running log disables only the log button.
void EstimateProposalView::refreshButtons() {
    const bool submitting = m_model->isSubmitting();
    const bool confirming = m_model->isConfirming();
    EstimateBarButton::Look update = m_updateButton->look();
    update.title = updateTitle(submitting);
    update.busy = submitting;
    m_updateButton->setLook(update);
    m_updateButton->setEnabled(!submitting);
    EstimateBarButton::Look log = m_logButton->look();
    log.title = logTitle(confirming);
    log.busy = confirming;
    m_logButton->setLook(log);
    m_logButton->setEnabled(!submitting && !confirming);
}

void EstimateProposalView::showDupPrompt() {
    const std::optional<EstimateDupCandidate>& candidate = m_model->dupPrompt();
    // The model has ended its prompt, so a sheet still on screen is closed; without one there is
    // nothing to do.
    if (!candidate) {
        if (m_dupSheet)
            m_dupSheet->close();
        return;
    }
    // A new candidate replaces the prompt shown, without answering it.
    if (m_dupDialog)
        m_dupDialog->disconnect(m_model.get());
    // The old dialog was disconnected first, so its removal cannot reach closeDupPrompt and end
    // the prompt that has just been opened.
    delete m_dupSheet.data();
    auto* dialog = new MessageSheet(
        tr("Log this food?"),
        tr("Add %1 to your day. Enter how many grams you ate.").arg(candidate->name),
        {{tr("Cancel"), MessageSheet::Role::cancel}, {tr("Log"), MessageSheet::Role::primary}});
    m_dupDialog = dialog;
    dialog->setObjectName(QStringLiteral("dupPrompt"));
    QLineEdit* field = dialog->addField(tr("Grams"), m_model->dupAmountText());
    // A copy, because candidate refers to the model's own optional, which may be emptied or
    // replaced before the user answers.
    const EstimateDupCandidate chosen = *candidate;
    // The amount is kept in the model as it is typed, which is why logDuplicate needs only the
    // candidate.
    connect(field, &QLineEdit::textChanged, m_model.get(),
            [this](const QString& text) { m_model->setDupAmountText(text); });
    // Answer 1 is Log, the second button in the list above, so reordering the buttons means
    // changing this test. The log comes before the close, while the model's prompt is still open;
    // other answers only close it.
    connect(dialog, &MessageSheet::finished, m_model.get(), [this, chosen](int answer) {
        if (answer == 1)
            m_model->logDuplicate(chosen);
        m_model->closeDupPrompt();
    });
    m_dupSheet = MessageSheet::present(dialog, this, QStringLiteral("dupPromptSheet"));
}

// Fills the whole view, as a plain QWidget subclass paints no background of its own choosing.
void EstimateProposalView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseBg).resolve());
}
