/*
 * Shows the result of a USDA food lookup and, when nothing was found, buttons that ask for a
 * follow-up prompt. derive() computes texts, pills, options and button state from the fields
 * alone, and apply() compares a key made from that with m_shownKey to choose between rebuilding
 * the body and re-tinting the buttons in place. A click derives the state again, then emits
 * recoveryRequested with the text from prompt(). m_buttons and m_shownKey describe the body now on
 * screen and have to change together with it.
 */
#include "chat/tools/views/LookupUsdaFoodCard.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/MacroPills.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// A way forward: its text centred across the width in a capsule outlined in
// the tint at 45 %.
class RecoveryButton : public QAbstractButton {
public:
    RecoveryButton(const QString& text, ThemedColor tint, QWidget* parent)
        : QAbstractButton(parent)
        , m_tint(tint) {
        setText(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        Appearance::current().followColorScheme(this);
    }
    void setTint(ThemedColor tint) {
        m_tint = tint;
        update();
    }
    // The extra 24 and 16 leave 12 pixels at each side of the text and 8 above and below it.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font13());
        return QSize(qCeil(metrics.horizontalAdvance(text()) + 24), qCeil(metrics.height() + 16));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tint is resolved at each paint rather than stored as a plain colour, and its own
        // alpha is scaled, so a tint at alpha 0.8 gets an outline at 0.36.
        QColor outline = m_tint.resolve();
        outline.setAlphaF(outline.alphaF() * 0.45);
        painter.setPen(QPen(outline, 1));
        // The half-pixel inset keeps the 1-wide pen, which is centred on the path, inside the
        // widget's edge.
        painter.drawPath(capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
        painter.setFont(font13());
        painter.setPen(m_tint.resolve());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static QFont font13() { return PulseFont::makeSystem(13, PulseFont::semibold); }
    ThemedColor m_tint;
};

} // namespace

std::optional<LookupUsdaFoodCard::RecoveryOption> LookupUsdaFoodCard::optionOf(const QString& key) {
    if (key == QLatin1String("estimate_macros"))
        return RecoveryOption::estimateMacros;
    if (key == QLatin1String("scan_label"))
        return RecoveryOption::scanLabel;
    if (key == QLatin1String("enter_manually"))
        return RecoveryOption::enterManually;
    // derive() drops keys that end up here, so an unknown option makes no button.
    return std::nullopt;
}

QString LookupUsdaFoodCard::buttonText(RecoveryOption option) {
    switch (option) {
    case RecoveryOption::estimateMacros:
        return tr("Estimate the macros");
    case RecoveryOption::scanLabel:
        return tr("Scan the label");
    case RecoveryOption::enterManually:
        return tr("Enter it manually");
    }
    // Reached by no named option; it gives a value outside the enum an empty text.
    return {};
}

QString LookupUsdaFoodCard::accessibleLabel(RecoveryOption option) {
    switch (option) {
    case RecoveryOption::estimateMacros:
        return tr("Estimate the macros for this food");
    case RecoveryOption::scanLabel:
        return tr("Scan the product label");
    case RecoveryOption::enterManually:
        return tr("Enter the label values manually");
    }
    return {};
}

// The manual text ends open with a space, so the numbers can be typed straight on: for "oat milk"
// it is "Add oat milk from the label. Per 100g it has ".
QString LookupUsdaFoodCard::prompt(RecoveryOption option, const QString& query) {
    const QString food = query.isEmpty() ? QStringLiteral("this food") : query;
    switch (option) {
    case RecoveryOption::estimateMacros:
        return QStringLiteral("Estimate the macros for ") + food + QStringLiteral(".");
    case RecoveryOption::scanLabel:
        return QStringLiteral("I will send a photo of the label.");
    case RecoveryOption::enterManually:
        return QStringLiteral("Add ") + food + QStringLiteral(" from the label. Per 100g it has ");
    }
    return {};
}

LookupUsdaFoodCard::Display LookupUsdaFoodCard::derive(const Fields& fields) {
    using ToolCardFigures::clampedInt;
    using ToolJson::clampedWholeNumber;
    const LookupUsdaFoodOutput& model = fields.payload;
    Display d;
    const qsizetype count = model.candidates.size();
    const QString countText =
        count == 1 ? QStringLiteral("1 CANDIDATE") : QStringLiteral("%1 CANDIDATES").arg(count);
    // One match for rice gives "USDA · RICE · 1 CANDIDATE"; an empty query drops the middle part
    // and its dot.
    d.eyebrow = model.query.isEmpty() ? QStringLiteral("USDA \u00B7 ") + countText
                                      : QStringLiteral("USDA \u00B7 ") + model.query.toUpper() +
                                            QStringLiteral(" \u00B7 ") + countText;
    for (const LookupUsdaFoodOutput::Candidate& c : model.candidates) {
        CandidateRow row{c.description, std::nullopt};
        // The energy value decides whether there are pills: with it, a missing protein, fat or
        // carbs figure is shown as 0; without it, the other figures are left out too.
        if (c.kcalPer100g) {
            row.pills = MacroPillsFields{clampedInt(clampedWholeNumber(c.proteinG.value_or(0))),
                                         clampedInt(clampedWholeNumber(c.fatG.value_or(0))),
                                         clampedInt(clampedWholeNumber(c.carbsG.value_or(0))),
                                         clampedInt(*c.kcalPer100g), true};
        }
        d.candidates.append(row);
    }
    d.noMatch = model.candidates.isEmpty();
    // Recovery options that arrive beside candidates are ignored, and a missing list counts as
    // empty.
    if (d.noMatch) {
        for (const QString& key : model.recoveryOptions.value_or(QStringList{})) {
            if (const auto option = optionOf(key))
                d.options.append(*option);
        }
    }
    // Either flag alone turns the buttons off and mutes their tint.
    d.buttonsEnabled = !fields.isRecoveryHandled && !fields.isActionDisabled;
    d.tint = d.buttonsEnabled ? PulseColor::PulseBlue : PulseColor::PulseInkMute;
    const QString lookup = QStringLiteral("USDA lookup for ") + model.query;
    // first() needs a non-empty list, which noMatch being false guarantees.
    if (!d.noMatch)
        d.accessibleLabel = lookup + QStringLiteral(" returned ") + QString::number(count) +
                            QStringLiteral(" candidates, top: ") +
                            model.candidates.first().description + QStringLiteral(".");
    else if (!d.options.isEmpty())
        d.accessibleLabel = lookup + QStringLiteral(" found no match. Three ways forward: estimate "
                                                    "the macros, scan the label, or enter it "
                                                    "manually.");
    else
        d.accessibleLabel = lookup + QStringLiteral(" found no match.");
    return d;
}

LookupUsdaFoodCard::LookupUsdaFoodCard(Fields fields, QWidget* parent)
    : CombinedToolCard(8, PulseColor::PulseBg, parent)
    , m_fields(std::move(fields)) {
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseBlue, this);
    content()->addWidget(m_eyebrow);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    content()->addWidget(m_body);
    // m_shownKey is still empty here while a key starts with "none" or "some", so this first call
    // builds the body.
    apply();
}

void LookupUsdaFoodCard::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

void LookupUsdaFoodCard::apply() {
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    setAccessibleName(d.accessibleLabel);
    // The body is rebuilt only when what it lists changes; a redraw with new
    // flags only re-tints the buttons.
    QStringList parts{d.noMatch ? QStringLiteral("none") : QStringLiteral("some")};
    for (const CandidateRow& row : d.candidates)
        parts.append(row.description + (row.pills ? QStringLiteral("+") : QString()));
    for (RecoveryOption option : d.options)
        parts.append(QString::number(int(option)));
    // The control character keeps the parts apart, so the texts "a" and "b" do not join to the
    // same key as one text "ab".
    const QString key = parts.join(QChar(0x1F));
    if (key == m_shownKey) {
        // m_buttons holds RecoveryButton objects and nothing else, which the cast relies on; with
        // candidates on show the list is empty and this loop does nothing.
        for (QAbstractButton* button : m_buttons) {
            button->setEnabled(d.buttonsEnabled);
            static_cast<RecoveryButton*>(button)->setTint(d.tint);
        }
        return;
    }
    m_shownKey = key;
    // takeAt() hands over the layout item but not its widget, which remains a child of m_body, so
    // both have to be disposed of here.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        // Later: a button's own click may have brought this redraw.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Cleared now, so that recoveryButtons() gives out no button that is waiting for deletion.
    m_buttons.clear();
    if (!d.noMatch) {
        m_bodyLayout->addWidget(ToolCardPieces::gap(8, m_body));
        for (qsizetype i = 0; i < d.candidates.size(); ++i) {
            const CandidateRow& c = d.candidates.at(i);
            auto* row = new QWidget(m_body);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 8, 0, 8);
            layout->setSpacing(8);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto* description = new ToolCardText(PulseFont::makeSystem(13, QFont::Normal),
                                                 PulseColor::PulseInk, 2, row);
            description->setText(c.description);
            texts->addWidget(description);
            texts->addWidget(PulseLabel::label(tr("USDA database"), PulseFont::monoBold10(),
                                               PulseColor::PulseInkMute, row));
            layout->addLayout(texts, 1);
            if (c.pills)
                layout->addWidget(new MacroPills(*c.pills, row), 0, Qt::AlignTop);
            m_bodyLayout->addWidget(row);
            // Lines go between rows, so three candidates get two.
            if (i + 1 < d.candidates.size())
                m_bodyLayout->addWidget(new ToolCardSeparator(PulseColor::PulseLineSoft, m_body));
        }
        return;
    }
    m_bodyLayout->addWidget(ToolCardPieces::gap(8, m_body));
    auto* none = new ToolCardText(PulseFont::regular14(), PulseColor::PulseInkMute, 0, m_body);
    none->setText(tr("No match in the USDA database."));
    m_bodyLayout->addWidget(none);
    if (d.options.isEmpty())
        return;
    m_bodyLayout->addWidget(ToolCardPieces::gap(12, m_body));
    for (qsizetype i = 0; i < d.options.size(); ++i) {
        const RecoveryOption option = d.options.at(i);
        auto* button = new RecoveryButton(buttonText(option), d.tint, m_body);
        button->setAccessibleName(accessibleLabel(option));
        button->setEnabled(d.buttonsEnabled);
        connect(button, &QAbstractButton::clicked, this, [this, option] {
            // The state is derived afresh because the flags may have changed since the button was
            // built. The query is read from m_fields for the same reason: it is not part of the
            // body key, so a button can outlive the query it was made under.
            const Display now = display();
            if (!now.buttonsEnabled)
                return;
            Haptics::impact(HapticImpactStyle::light);
            emit recoveryRequested(prompt(option, m_fields.payload.query));
        });
        if (i > 0)
            m_bodyLayout->addWidget(ToolCardPieces::gap(8, m_body));
        m_bodyLayout->addWidget(button);
        m_buttons.append(button);
    }
}
