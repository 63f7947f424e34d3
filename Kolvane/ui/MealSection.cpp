/*
 * Stacks a hairline, a title row and the caller's rows in one vertical layout. The section holds
 * the fields; its title row keeps no copy and asks for display() whenever it is measured or
 * painted. A change of fields therefore needs only a new accessible name, a new measurement and a
 * repaint, while the rows below are exchanged separately.
 */
#include "ui/MealSection.h"

#include "ui/Appearance.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"
#include "ui/TextCapitalization.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The title row: title, flexible space, subtotal, on one baseline.
class MealSectionTitleRow : public QWidget {
public:
    // The constructor of MealSection passes itself as both `section` and `parent`, so the raw
    // pointer stays valid for as long as this child exists.
    explicit MealSectionTitleRow(const MealSection* section, QWidget* parent)
        : QWidget(parent)
        , m_section(section) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Rounded up because text widths are fractional: 120.2 asks for 121 pixels, where cutting off
    // would leave the row short.
    QSize sizeHint() const override {
        const InlineRow row = m_section->display().titleRow;
        return {int(std::ceil(row.naturalWidth())), int(std::ceil(row.height()))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const InlineRow row = m_section->display().titleRow;
        row.paint(painter, QRectF(0, 0, width(), row.height()));
    }

private:
    const MealSection* m_section;
};

class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseLine).resolve());
    }
};

} // namespace

// Returns a key, not translated text: QT_TRANSLATE_NOOP only marks the literals, and derive() does
// the lookup. The match is case-sensitive, so "Lunch" misses the table and goes through
// capitalizedWords().
QString MealSection::mealKindTitle(const QString& kind) {
    static const std::pair<const char*, const char*> known[] = {
        {"breakfast", QT_TRANSLATE_NOOP("MealSection", "Breakfast")},
        {"lunch", QT_TRANSLATE_NOOP("MealSection", "Lunch")},
        {"dinner", QT_TRANSLATE_NOOP("MealSection", "Dinner")},
        {"snack", QT_TRANSLATE_NOOP("MealSection", "Snack")},
        {"other", QT_TRANSLATE_NOOP("MealSection", "Other")},
    };
    for (const auto& [name, key] : known) {
        if (kind == QLatin1String(name))
            return QString::fromLatin1(key);
    }
    return capitalizedWords(kind);
}

MealSection::Display MealSection::derive(const Fields& fields) {
    Display display;
    // A key with no translation comes back unchanged, so a kind outside the table shows its
    // capitalised name.
    display.title =
        QCoreApplication::translate("MealSection", fields.titleKey.toUtf8().constData());
    static const QFont* titleFont = new QFont(PulseFont::makeSystem(14, PulseFont::heavy));
    const MealMacroTotals::Display totals = MealMacroTotals::derive(
        {fields.subtotal.p, fields.subtotal.f, fields.subtotal.c, fields.subtotal.kcal});
    display.titleRow.spacing = 8;
    display.titleRow.runs = {
        InlineRun::makeText(display.title, *titleFont, PulseColor::PulseInk),
        InlineRun::makeSpacer(0),
        InlineRun::makeGroup(totals.row),
    };
    return display;
}

MealSection::MealSection(Fields fields, QWidget* rows, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addSpacing(8);
    m_layout->addWidget(new Hairline(this));
    m_layout->addSpacing(8);
    m_titleRow = new MealSectionTitleRow(this, this);
    m_titleRow->setAccessibleName(display().title);
    m_layout->addWidget(m_titleRow);
    m_layout->addSpacing(4);
    // Comes last because setRows() appends to the layout, and the rows belong below the title row
    // and its gap.
    setRows(rows);
    Appearance::current().followColorScheme(this, [this] { m_titleRow->update(); });
}

void MealSection::setFields(const Fields& fields) {
    m_fields = fields;
    m_titleRow->setAccessibleName(display().title);
    // New figures can change the row's width, so the layout has to ask for the size hint again; a
    // repaint alone would keep the old geometry.
    m_titleRow->updateGeometry();
    m_titleRow->update();
}

void MealSection::setRows(QWidget* rows) {
    // Without this check, passing the current rows again would delete them and then add the dead
    // pointer.
    if (m_rows == rows)
        return;
    // m_rows is a QPointer, so rows already destroyed elsewhere read as null and are not deleted
    // twice. Otherwise they are deleted at once, and other pointers to them end here.
    if (m_rows) {
        m_layout->removeWidget(m_rows);
        delete m_rows.data();
    }
    m_rows = rows;
    if (rows)
        m_layout->addWidget(rows);
}
