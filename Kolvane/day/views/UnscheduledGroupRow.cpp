#include "day/views/UnscheduledGroupRow.h"

#include "day/views/DayPainting.h"
#include "day/views/PlanEntryDragRow.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"

#include <QPushButton>
#include <QVBoxLayout>

UnscheduledGroupRow::UnscheduledGroupRow(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("UnscheduledGroupRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QPushButton(this);
    m_header->setFlat(true);
    m_header->setFont(PulseFont::makeSystem(14, QFont::Medium));
    const auto restyle = [this] {
        DayPainting::styleButton(m_header, PulseColor::PulseInkSoft, ThemedColor::clear(),
                                 ThemedColor::clear(), 0,
                                 QStringLiteral("text-align: left; padding: 8px 0;"));
    };
    restyle();
    Appearance::current().followColorScheme(m_header, restyle);
    layout->addWidget(m_header);
    m_list = new QWidget(this);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const DayPlanEntry& entry : m_fields.entries)
        list->addWidget(new PlanEntryDragRow(entry, m_fields.onEntryTap, m_list));
    layout->addWidget(m_list);
    connect(m_header, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    setExpanded(false);
}

void UnscheduledGroupRow::setExpanded(bool expanded) {
    m_expanded = expanded;
    m_header->setText(tr("Not in a meal (%1) %2")
                          .arg(m_fields.entries.size())
                          .arg(expanded ? QStringLiteral("\u25be") : QStringLiteral("\u25b8")));
    m_list->setVisible(expanded);
}
