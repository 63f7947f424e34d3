/*
 * Ties a free-text dish description and an optional dish name to the flow's model, in both
 * directions. Typing writes to the model, and the model's payload and description signals lead
 * back to refresh(), which sets a field only when its text differs; that comparison ends the round
 * trip. The description field is also resized on its text changes, so its height follows the
 * number of lines it holds.
 */
#include "food/views/EstimateDescriptionForm.h"

#include "food/EstimateFlowModel.h"
#include "food/views/EstimateViewPieces.h"
#include "food/views/FoodViewPieces.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Returns a layout without a parent, which the caller has to add to its own so that the group is
// placed and owned. The content may come in without a parent too: the box adopts it here, as
// happens with both fields of the form.
QVBoxLayout* inputBox(const QString& title, QWidget* content, QWidget* parent) {
    auto* group = new QVBoxLayout;
    group->setSpacing(8);
    group->addWidget(EstimateViewPieces::eyebrow(title, parent));
    auto* box = new EstimateBox({}, parent);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 12, 12, 12);
    content->setParent(box);
    inner->addWidget(content);
    group->addWidget(box);
    return group;
}

} // namespace

EstimateDescriptionForm::EstimateDescriptionForm(EstimateFlowModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_description(new QPlainTextEdit)
    , m_name(new QLineEdit) {
    setObjectName(QStringLiteral("EstimateDescriptionForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    m_description->setPlaceholderText(tr("e.g. a bowl of mixed salad with grilled chicken"));
    m_description->setAccessibleName(tr("Describe your dish"));
    m_description->setFont(PulseFont::regular17());
    m_description->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the name field instead of putting a tab character into the description.
    m_description->setTabChangesFocus(true);
    m_description->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Starts from the field's present palette, so the roles other than text and placeholder keep
    // their colours. The colours are resolved inside the lambda, so running it again picks up the
    // scheme of that moment.
    const auto recolor = [this] {
        QPalette palette = m_description->palette();
        palette.setColor(QPalette::Text, ThemedColor(PulseColor::PulseInk).resolve());
        palette.setColor(QPalette::PlaceholderText,
                         ThemedColor(PulseColor::PulseInkQuiet).resolve());
        m_description->setPalette(palette);
    };
    recolor();
    Appearance::current().followColorScheme(m_description, recolor);
    column->addLayout(inputBox(tr("DESCRIBE YOUR DISH"), m_description, this));

    m_name->setPlaceholderText(tr("Dish name"));
    m_name->setAccessibleName(tr("Dish name"));
    m_name->setFont(PulseFont::regular17());
    FoodViewPieces::themeField(m_name);
    column->addLayout(inputBox(tr("Name (optional)"), m_name, this));

    column->addWidget(PulseLabel::label(
        tr("We estimate the macros from your description. You can fix anything on the next "
           "screen."),
        PulseFont::medium10(), PulseColor::PulseInkMute, this, true));

    // Room to spare goes below the form.
    column->addStretch(1);

    // Fires for typing and for setPlainText() alike, so text that refresh() brings in from the
    // model is measured as well.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        m_model->setDescriptionText(m_description->toPlainText());
        fitHeight();
    });
    // textEdited reports only the user's edits, so the setText() in refresh() does not write back
    // into the payload.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model->editPayload([&](EstimateRequestBody& body) { body.name = text; });
    });
    connect(m_model, &EstimateFlowModel::payloadChanged, this, &EstimateDescriptionForm::refresh);
    connect(m_model, &EstimateFlowModel::descriptionTextChanged, this,
            &EstimateDescriptionForm::refresh);
    refresh();
    // With an empty description refresh() sets nothing and textChanged stays silent, so the first
    // height has to be set here.
    fitHeight();
}

// Setting the same text again would put the cursor back to the start of the description while the
// user types, hence the comparisons.
void EstimateDescriptionForm::refresh() {
    if (m_description->toPlainText() != m_model->descriptionText())
        m_description->setPlainText(m_model->descriptionText());
    if (m_name->text() != m_model->payload().name)
        m_name->setText(m_model->payload().name);
}

void EstimateDescriptionForm::fitHeight() {
    // Three lines at least, six at most; the text scrolls beyond.
    const int lineHeight = QFontMetrics(m_description->font()).lineSpacing();
    int lines = 0;
    // Counts wrapped lines, not just paragraphs: a block that wraps over three lines adds 3. A
    // block with no layout, or one not laid out yet, counts as 1.
    for (QTextBlock block = m_description->document()->begin(); block.isValid();
         block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    const int shown = std::clamp(lines, 3, 6);
    // With a line spacing of 20 and a document margin of 4, one line of text gives 3 * 20 + 8 + 2
    // = 70 pixels, and eight lines give 6 * 20 + 8 + 2 = 130.
    m_description->setFixedHeight(shown * lineHeight +
                                  2 * int(m_description->document()->documentMargin()) + 2);
}
