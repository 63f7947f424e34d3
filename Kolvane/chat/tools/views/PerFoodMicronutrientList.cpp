/*
 * Sorts one food's nutrient amounts into the catalogue's groups and lays them out as titled grids
 * of labels. The static step, sections(), does the choosing, rounding and unit lookup without
 * touching a widget; the constructor then walks its result and creates the labels. Neither the
 * maps nor the sections are kept, so showing other values takes a new widget.
 */
#include "chat/tools/views/PerFoodMicronutrientList.h"

#include "chat/tools/MicroCatalog.h"
#include "chat/tools/ToolJson.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// With no pen the circle has no border, so the whole 6 by 6 area is filled in a single colour.
class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(6, 6);
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is resolved at each paint rather than stored, so a repaint after a scheme
        // change picks up the current one.
        painter.setBrush(ThemedColor(PulseColor::PulseInkMute).resolve());
        painter.drawEllipse(rect());
    }
};

} // namespace

QList<PerFoodMicronutrientList::Section>
PerFoodMicronutrientList::sections(const QMap<QString, double>& values,
                                   const std::optional<QMap<QString, QString>>& units) {
    QList<Section> result;
    // The loop runs over the catalogue and not over the values, which fixes the order of sections
    // and rows whatever the map's key order.
    for (const MicroCatalog::Group& group : MicroCatalog::groups()) {
        // The group's title is the source text and "MicroCatalog" the context; without a
        // translation there, Qt returns the title itself.
        Section section{QCoreApplication::translate("MicroCatalog", group.title.toUtf8()), {}};
        for (const QString& key : group.keys) {
            // Presence decides, not size: a key stored with 0 still gets a row.
            const auto value = values.constFind(key);
            if (value == values.constEnd())
                continue;
            // The caller's unit wins over the catalogue's default, even when it is empty, and an
            // empty one leaves the unit label out.
            QString unit = MicroCatalog::defaultUnit(key);
            if (units && units->contains(key))
                unit = units->value(key);
            // An amount of 2.5 becomes 3 here.
            section.rows.append(
                {key, MicroCatalog::displayName(key), ToolJson::clampedWholeNumber(*value), unit});
        }
        if (!section.rows.isEmpty())
            result.append(section);
    }
    return result;
}

PerFoodMicronutrientList::PerFoodMicronutrientList(
    const QMap<QString, double>& values, const std::optional<QMap<QString, QString>>& units,
    QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont mono = PulseFont::monoBold10();
    for (const Section& section : sections(values, units)) {
        layout->addWidget(ToolCardPieces::eyebrow(section.title, PulseColor::PulseInkMute, this));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(8);
        for (qsizetype i = 0; i < section.rows.size(); ++i) {
            const Row& row = section.rows.at(i);
            auto* cell = new QHBoxLayout;
            cell->setSpacing(4);
            cell->addWidget(new Dot(this), 0, Qt::AlignVCenter);
            auto* name = PulseLabel::label(row.name, PulseFont::makeSystem(12, QFont::Normal),
                                           PulseColor::PulseInk, this);
            // An explicit minimum replaces the label's own minimum hint, so a long name can be
            // squeezed instead of widening its column.
            name->setMinimumWidth(10);
            cell->addWidget(name, 1);
            cell->addWidget(
                PulseLabel::label(QString::number(row.amount), mono, PulseColor::PulseInk, this));
            if (!row.unit.isEmpty())
                cell->addWidget(PulseLabel::label(row.unit, mono, PulseColor::PulseInkMute, this));
            // Rows fill left to right, then down: i = 4, the fifth, lands in grid row 2, column 0.
            grid->addLayout(cell, int(i / 2), int(i % 2));
        }
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
    }
}
