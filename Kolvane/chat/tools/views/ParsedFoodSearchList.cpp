/*
 * Lists the searched food terms, each with its chosen food, a gram box and a foldable set of
 * alternatives, above an error line and an add button. The model holds the amounts, choices and
 * open state; the widgets call into it and are refreshed by apply when it signals a change. apply
 * derives a RowDisplay for each row and hands it to the row's present. Rows are created once, from
 * the terms the model has at construction, and each keeps its position as the index for its calls
 * to the model.
 */
#include "chat/tools/views/ParsedFoodSearchList.h"

#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/ToolCardMotion.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/Appearance.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QFont monoBold(qreal size) {
    return PulseFont::makeSystemVariant(size, QFont::Bold, PulseFont::Variant::monospaced);
}

// A rounded box filled with "PulseBg" and outlined in "PulseLine".
class OutlinedBox : public QWidget {
public:
    OutlinedBox(qreal radius, QWidget* parent)
        : QWidget(parent)
        , m_radius(radius) {
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        painter.fillPath(shape, ThemedColor(PulseColor::PulseBg).resolve());
        painter.strokePath(shape, QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
    }

private:
    qreal m_radius;
};

// A full-width row that reacts to a click anywhere on it, with a soft
// hairline over its top edge.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Appearance::current().followColorScheme(this);
    }
    QSize sizeHint() const override {
        // The height follows the layout placed on the button; with the Fixed vertical policy that
        // is the height the row gets, unless the caller sets one. The minimum hint repeats it so
        // that a parent layout does not squeeze the contents.
        return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, width(), 1),
                         ThemedColor(PulseColor::PulseLineSoft).resolve());
    }
};

// The chevron of the toggle, pointing up while open.
class Chevron : public QWidget {
public:
    explicit Chevron(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(14, 14);
        Appearance::current().followColorScheme(this);
    }
    // The chevron turns half a circle as the row opens or closes.
    void setUp(bool up) {
        // present calls this on each model change, so an unchanged direction must not start the
        // turn again.
        if (up == m_up)
            return;
        m_up = up;
        // Passes the angle now shown as the start, so a turn reversed halfway goes on from there
        // instead of jumping.
        ToolCardMotion::easeValue(this, this, m_angle, up ? 180 : 0, [this](qreal angle) {
            m_angle = angle;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin goes to the centre first, so the rotation turns the symbol about its own
        // middle; at 180 the down chevron points up.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_angle);
        TemplateImage::paintSymbol(painter, QStringLiteral("chevron.down"), QPointF(0, 0), 11,
                                   ThemedColor(PulseColor::PulseInkSoft).resolve());
    }

private:
    bool m_up = false;
    qreal m_angle = 0;
};

// One term's box: the term and chosen food with the gram box, the toggle, and the alternatives
// below it. It borrows the model and keeps a note of which alternatives are on show, so that
// present can tell when the buttons must be built again.
class TermRow : public OutlinedBox {
public:
    TermRow(ParsedFoodSearchListModel* model, qsizetype index, QWidget* parent)
        : OutlinedBox(8, parent)
        , m_model(model)
        , m_index(index) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto* header = new QWidget(this);
        auto* headerLayout = new QVBoxLayout(header);
        headerLayout->setContentsMargins(12, 8, 12, 8);
        headerLayout->setSpacing(4);
        QFont termFont = monoBold(10);
        termFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        m_term = PulseLabel::label({}, termFont, PulseColor::PulseInkQuiet, header);
        m_term->setTextFormat(Qt::PlainText);
        headerLayout->addWidget(m_term);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        m_name = new ToolCardText(PulseFont::regular17(), PulseColor::PulseInk, 2, header);
        line->addWidget(m_name, 1, Qt::AlignVCenter);
        auto* amountBox = new OutlinedBox(4, header);
        amountBox->setFixedHeight(36);
        auto* amountLayout = new QHBoxLayout(amountBox);
        amountLayout->setContentsMargins(8, 0, 8, 0);
        amountLayout->setSpacing(2);
        m_amount = new QLineEdit(amountBox);
        m_amount->setObjectName(QStringLiteral("amount"));
        m_amount->setPlaceholderText(ParsedFoodSearchListModel::tr("grams"));
        // Just a hint for on-screen keyboards; other input still reaches setAmountText, which
        // decides what stays in the box.
        m_amount->setInputMethodHints(Qt::ImhDigitsOnly);
        m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_amount->setFont(monoBold(12));
        m_amount->setFrame(false);
        m_amount->setFixedWidth(56);
        m_amount->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        // A palette stores colours already resolved, so the field is coloured now and again when
        // the scheme changes.
        recolorField();
        Appearance::current().followColorScheme(m_amount, [this] { recolorField(); });
        amountLayout->addWidget(m_amount);
        amountLayout->addWidget(PulseLabel::label(ParsedFoodSearchListModel::tr("g"),
                                                  PulseFont::regular14(), PulseColor::PulseInkMute,
                                                  amountBox));
        line->addWidget(amountBox, 0, Qt::AlignVCenter);
        headerLayout->addLayout(line);
        column->addWidget(header);

        m_toggle = new RowButton(this);
        m_toggle->setObjectName(QStringLiteral("toggle"));
        m_toggle->setFixedHeight(34);
        auto* toggleLayout = new QHBoxLayout(m_toggle);
        toggleLayout->setContentsMargins(12, 0, 12, 0);
        toggleLayout->setSpacing(4);
        m_chevron = new Chevron(m_toggle);
        toggleLayout->addWidget(m_chevron, 0, Qt::AlignVCenter);
        m_toggleText =
            new ToolCardText(PulseFont::regular14(), PulseColor::PulseInkSoft, 1, m_toggle);
        toggleLayout->addWidget(m_toggleText, 1, Qt::AlignVCenter);
        column->addWidget(m_toggle);

        m_alternatives = new QWidget(this);
        m_alternativesLayout = new QVBoxLayout(m_alternatives);
        m_alternativesLayout->setContentsMargins(0, 0, 0, 0);
        m_alternativesLayout->setSpacing(0);
        column->addWidget(m_alternatives);

        // textEdited fires for typing and not for setText, so writing the kept text back does not
        // run this again. The comparison matters because setText moves the cursor to the end,
        // which would disturb typing in the middle of a number.
        QObject::connect(m_amount, &QLineEdit::textEdited, m_amount, [this](const QString& text) {
            const QString kept = m_model->setAmountText(m_index, text);
            if (kept != m_amount->text())
                m_amount->setText(kept);
        });
        QObject::connect(m_toggle, &QAbstractButton::clicked, m_toggle, [this] {
            // Read before the toggle, since opening or closing the alternatives changes the height
            // and the easing needs the old one to start from.
            const int before = height();
            m_model->toggleExpanded(m_index);
            ToolCardMotion::easeHeight(this, before);
        });
    }

    // Brings the row in line with the display. Labels are set each time, but the alternatives are
    // rebuilt just when the list opens, closes or gets other ids.
    void present(const ParsedFoodSearchList::RowDisplay& d) {
        m_term->setText(d.term);
        m_name->setText(d.foodName);
        // Skipped when equal, so a refresh caused by typing leaves the cursor where it is.
        if (m_amount->text() != d.amount)
            m_amount->setText(d.amount);
        m_amount->setAccessibleName(d.amountAccessibleLabel);
        m_toggle->setVisible(d.toggle.has_value());
        m_toggleText->setText(d.toggle.value_or(QString()));
        m_toggle->setAccessibleName(d.toggle.value_or(QString()));
        m_chevron->setUp(d.expanded);
        // An expanded row without alternatives has no toggle and counts as closed.
        const bool open = d.toggle && d.expanded;
        m_alternatives->setVisible(open);
        // The ids matter only while open. After a typed amount, an open row with the same ids
        // returns here and its buttons keep their focus; a closed one that stays closed has
        // nothing to build.
        if (open == m_shownOpen && (!open || m_shownAlternatives == d.alternatives))
            return;
        m_shownOpen = open;
        m_shownAlternatives = d.alternatives;
        // takeAt gives up the layout item but not its widget, which belongs to m_alternatives, so
        // the two are deleted separately.
        while (QLayoutItem* item = m_alternativesLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!open)
            return;
        const QList<ParseFoodSearchOutput::Candidate> others = m_model->alternatives(m_index);
        for (const auto& candidate : others) {
            auto* button = new RowButton(m_alternatives);
            button->setObjectName(QStringLiteral("alternative"));
            button->setMinimumHeight(38);
            button->setAccessibleName(candidate.name);
            auto* layout = new QHBoxLayout(button);
            layout->setContentsMargins(12, 0, 12, 0);
            layout->setSpacing(8);
            auto* name = new ToolCardText(PulseFont::regular14(), PulseColor::PulseInk, 1, button);
            name->setText(candidate.name);
            layout->addWidget(name, 1, Qt::AlignVCenter);
            if (candidate.brand && !candidate.brand->isEmpty()) {
                auto* brand = new ToolCardText(monoBold(10), PulseColor::PulseInkQuiet, 1, button);
                brand->setText(*candidate.brand);
                brand->setAlignment(Qt::AlignRight);
                layout->addWidget(brand, 0, Qt::AlignVCenter);
            }
            // Copied for the lambda, because the candidate is gone when the click arrives.
            const QString foodId = candidate.foodId;
            // Queued: the choice closes the list and deletes this button.
            QObject::connect(
                button, &QAbstractButton::clicked, m_model,
                [model = m_model, index = m_index, foodId] { model->choose(index, foodId); },
                Qt::QueuedConnection);
            m_alternativesLayout->addWidget(button);
        }
    }

    QLineEdit* amount() const { return m_amount; }

private:
    void recolorField() {
        QPalette palette = m_amount->palette();
        palette.setColor(QPalette::Text, ThemedColor(PulseColor::PulseInk).resolve());
        palette.setColor(QPalette::PlaceholderText,
                         ThemedColor(PulseColor::PulseInkMute).resolve());
        m_amount->setPalette(palette);
    }

    ParsedFoodSearchListModel* m_model;
    qsizetype m_index;
    PulseLabel* m_term;
    ToolCardText* m_name;
    QLineEdit* m_amount;
    RowButton* m_toggle;
    Chevron* m_chevron;
    ToolCardText* m_toggleText;
    QWidget* m_alternatives;
    QVBoxLayout* m_alternativesLayout;
    // False matches the empty list a new row starts with, so the first present of a closed row
    // builds nothing.
    bool m_shownOpen = false;
    QStringList m_shownAlternatives;
};

} // namespace

// The index must lie within both the terms and the states, as at() does not accept anything else.
// With two alternatives a closed row's toggle reads "2 alternatives" and an open one "Hide
// alternatives"; with none it stays empty, which hides the toggle. Without a chosen food the name
// becomes the no-match text.
ParsedFoodSearchList::RowDisplay
ParsedFoodSearchList::deriveRow(const ParsedFoodSearchListModel& model, qsizetype index) {
    RowDisplay d;
    const auto& term = model.terms().at(index);
    const auto& state = model.states().at(index);
    d.term = term.term.toUpper();
    const auto chosen = model.chosen(index);
    d.foodName = chosen ? chosen->name : ParsedFoodSearchListModel::tr("No match found");
    d.amount = state.amount;
    const auto others = model.alternatives(index);
    if (!others.isEmpty()) {
        d.toggle = state.expanded
                       ? ParsedFoodSearchListModel::tr("Hide alternatives")
                       : ParsedFoodSearchListModel::tr("%1 alternatives").arg(others.size());
    }
    d.expanded = state.expanded;
    for (const auto& other : others)
        d.alternatives.append(other.foodId);
    d.amountAccessibleLabel =
        ParsedFoodSearchListModel::tr("Amount in grams for %1").arg(term.term);
    return d;
}

// Takes ownership: the released model becomes a QObject child and is deleted with the list.
ParsedFoodSearchList::ParsedFoodSearchList(std::unique_ptr<ParsedFoodSearchListModel> model,
                                           QWidget* parent)
    : QWidget(parent)
    , m_model(model.release()) {
    m_model->setParent(this);
    build();
}

// Borrows the model, which must outlive the list's use of it because the rows keep the bare
// pointer.
ParsedFoodSearchList::ParsedFoodSearchList(ParsedFoodSearchListModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    build();
}

void ParsedFoodSearchList::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (qsizetype i = 0; i < m_model->terms().size(); ++i) {
        auto* row = new TermRow(m_model, i, this);
        m_rows.append(row);
        layout->addWidget(row);
    }
    m_error = new ToolCardText(PulseFont::regular14(), PulseColor::PulseBad, 0, this);
    layout->addWidget(m_error);
    layout->addSpacing(4);
    m_add = new CardButton(this);
    CardButton::Look look;
    look.font = PulseFont::heavy15();
    look.textColor = ThemedColor::white();
    look.fill = PulseColor::PulseBlue;
    look.cornerRadius = 14;
    look.fixedHeight = 48;
    m_add->setLook(look);
    layout->addWidget(m_add);
    // The model is the context object, so the connection ends with it and the captured pointer is
    // not used after that.
    connect(m_add, &QAbstractButton::clicked, m_model, [model = m_model] { model->add(); });
    // Return typed in a gram box adds, as it does in a picked food's.
    KeyboardPolicy::setPrimaryAction(this, m_add);
    connect(m_model, &ParsedFoodSearchListModel::changed, this, &ParsedFoodSearchList::apply);
    // Fills the widgets with the model's present state, which no signal has announced.
    apply();
}

// An index out of range makes value() return a null pointer, and the result is then null too.
QLineEdit* ParsedFoodSearchList::amountField(qsizetype index) const {
    auto* row = static_cast<TermRow*>(m_rows.value(index));
    return row ? row->amount() : nullptr;
}

void ParsedFoodSearchList::apply() {
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        static_cast<TermRow*>(m_rows[i])->present(deriveRow(*m_model, i));
    m_error->setVisible(m_model->errorText().has_value());
    m_error->setText(m_model->errorText().value_or(QString()));
    m_add->setText(m_model->addTitle());
    m_add->setAccessibleName(m_model->addTitle());
    // Disabled as well as busy, so a second press cannot start another add while one is running.
    m_add->setBusy(m_model->committing());
    m_add->setEnabled(!m_model->committing());
}
