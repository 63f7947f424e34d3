#include "chat/tools/views/ToolCardRegistry.h"

#include "chat/tools/GetTodayTotalsOutput.h"
#include "chat/tools/views/SearchFoodsCard.h"
#include "chat/tools/views/SetDayTypeCard.h"
#include "chat/tools/views/SetMacroTargetsCard.h"
#include "chat/tools/views/TodayCard.h"
#include "chat/tools/views/ToolCardPill.h"
#include "chat/tools/views/UpdateFoodCard.h"
#include "chat/tools/views/UpdateMealEntriesCard.h"
#include "chat/tools/views/VerifyMealEntriesCard.h"

#include <QHash>
#include <QVBoxLayout>

namespace {

using Part = UIMessage::ToolPart;
using Entry = ToolCardRegistry::Entry;

// An entry whose card type `Card` shows the model `build` makes of a part,
// through the fields `fieldsOf` makes of the model.
template <class Card, class Build, class FieldsOf>
Entry entryFor(const char* fallback, Build build, FieldsOf fieldsOf) {
    Entry entry;
    entry.fallbackText = QString::fromUtf8(fallback);
    entry.make = [build, fieldsOf](const Part& part, const ToolCardContext& context) -> QWidget* {
        if (!part.output)
            return nullptr;
        const auto model = build(part);
        if (!model)
            return nullptr;
        return new Card(fieldsOf(*model, context));
    };
    entry.update = [build, fieldsOf](QWidget* widget, const Part& part,
                                     const ToolCardContext& context) {
        auto* card = qobject_cast<Card*>(widget);
        if (!card || !part.output)
            return false;
        const auto model = build(part);
        if (!model)
            return false;
        card->setFields(fieldsOf(*model, context));
        return true;
    };
    return entry;
}

QHash<QString, Entry> makeEntries() {
    QHash<QString, Entry> entries;
    entries.insert(
        QStringLiteral("searchFoods"),
        entryFor<SearchFoodsCard>(
            "Couldn't render search results.",
            [](const Part& p) { return SearchFoodsOutput::fromTool(p.input, *p.output); },
            [](const SearchFoodsOutput& m, const ToolCardContext&) {
                return SearchFoodsCard::Fields{m};
            }));
    entries.insert(
        QStringLiteral("getTodayTotals"),
        entryFor<TodayCard>(
            "Couldn't render totals.",
            [](const Part& p) { return GetTodayTotalsOutput::fromToolOutput(*p.output); },
            [](const GetTodayTotalsOutput& m, const ToolCardContext&) {
                return TodayCard::Fields{m};
            }));
    entries.insert(QStringLiteral("setDayType"),
                   entryFor<SetDayTypeCard>(
                       "Couldn't render day type.",
                       [](const Part& p) { return SetDayTypeOutput::fromToolOutput(*p.output); },
                       [](const SetDayTypeOutput& m, const ToolCardContext& c) {
                           return SetDayTypeCard::Fields{m, c.dayState};
                       }));
    entries.insert(
        QStringLiteral("setMacroTargets"),
        entryFor<SetMacroTargetsCard>(
            "Couldn't render targets.",
            [](const Part& p) { return SetMacroTargetsOutput::fromTool(p.input, *p.output); },
            [](const SetMacroTargetsOutput& m, const ToolCardContext& c) {
                return SetMacroTargetsCard::Fields{m, c.dayState};
            }));
    entries.insert(QStringLiteral("updateFood"),
                   entryFor<UpdateFoodCard>(
                       "Couldn't render food update.",
                       [](const Part& p) { return UpdateFoodOutput::fromTool(p.input, *p.output); },
                       [](const UpdateFoodOutput& m, const ToolCardContext&) {
                           return UpdateFoodCard::Fields{m};
                       }));
    entries.insert(
        QStringLiteral("updateMealEntries"),
        entryFor<UpdateMealEntriesCard>(
            "Couldn't render updates.",
            [](const Part& p) { return UpdateMealEntriesOutput::fromTool(p.input, *p.output); },
            [](const UpdateMealEntriesOutput& m, const ToolCardContext&) {
                return UpdateMealEntriesCard::Fields{m};
            }));
    entries.insert(
        QStringLiteral("verifyMealEntries"),
        entryFor<VerifyMealEntriesCard>(
            "Couldn't render verification.",
            [](const Part& p) { return VerifyMealEntriesOutput::fromToolOutput(*p.output); },
            [](const VerifyMealEntriesOutput& m, const ToolCardContext&) {
                return VerifyMealEntriesCard::Fields{m};
            }));
    return entries;
}

const QHash<QString, Entry>& entries() {
    static const QHash<QString, Entry> table = makeEntries();
    return table;
}

} // namespace

const ToolCardRegistry::Entry* ToolCardRegistry::entry(const QString& toolName) {
    const auto it = entries().constFind(toolName);
    return it == entries().constEnd() ? nullptr : &it.value();
}

QStringList ToolCardRegistry::toolNames() {
    QStringList names = entries().keys();
    names.sort();
    return names;
}

ToolCardHost::ToolCardHost(QString callId, ToolCardContext context, QWidget* parent)
    : QWidget(parent)
    , m_callId(std::move(callId))
    , m_context(context) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void ToolCardHost::setPart(const UIMessage::ToolPart& part) {
    const Entry* entry = ToolCardRegistry::entry(part.name);
    if (!entry || !part.output) {
        place(nullptr);
        m_toolName = part.name;
        return;
    }
    if (m_card && part.name == m_toolName && entry->update(m_card, part, m_context))
        return;
    if (QWidget* card = entry->make(part, m_context)) {
        place(card);
        m_card = card;
    } else {
        auto* pill = new ToolCardPill(entry->fallbackText);
        place(pill);
        m_pill = pill;
    }
    m_toolName = part.name;
}

void ToolCardHost::place(QWidget* widget) {
    delete m_card.data();
    delete m_pill.data();
    if (widget) {
        widget->setParent(this);
        // A pill keeps its own width at the leading edge; a card takes the row.
        const Qt::Alignment alignment =
            qobject_cast<ToolCardPill*>(widget) ? Qt::AlignLeft : Qt::Alignment();
        static_cast<QVBoxLayout*>(layout())->addWidget(widget, 0, alignment);
        widget->show();
    }
}
