/*
 * Gives sheets and list rows their common look and behaviour, with colours baked into pixmaps and
 * style sheets. Because baked colours go stale, the scheme-aware parts apply them once and
 * register the same step with Appearance for later scheme changes. SymbolLabel gets its picture
 * from symbol(), and TapRow sets a SymbolLabel beside a text and funnels mouse and key input
 * through click() into one signal.
 */
#include "day/views/StructureRowChrome.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

QPixmap StructureRowChrome::symbol(const QString& name, const ThemedColor& color, qreal side,
                                   qreal devicePixelRatio) {
    const QImage image = TemplateImage::render(DayPainting::iconPath(name), QSizeF(side, side),
                                               color.resolve(), devicePixelRatio);
    QPixmap pixmap = QPixmap::fromImage(image);
    // The ratio turns pixels into layout units: a 40 pixel wide pixmap at ratio 2 is drawn 20
    // units wide.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QPushButton* StructureRowChrome::textButton(const QString& text, const QFont& font,
                                            const ThemedColor& color, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(font);
    // Runs once now and again on scheme changes. The colour is captured by value, as the caller's
    // reference may be gone by the later runs.
    const auto style = [button, color] {
        DayPainting::styleButton(button, color, ThemedColor(), ThemedColor(), 0,
                                 QStringLiteral("padding: 0 8px;"));
    };
    style();
    Appearance::current().followColorScheme(button, style);
    return button;
}

QDialog* StructureRowChrome::present(QWidget* presenter, QWidget* sheet, const QSize& size) {
    // The string handed on is built from the sheet's object name, so the sheet must be named
    // before this call; the name "Amount" gives "AmountSheet".
    return SheetOverlay::present(sheet, presenter, sheet->objectName() + QStringLiteral("Sheet"),
                                 size);
}

// QListWidget does not size an item from the widget set on it, so call this again after the row's
// size hint changes. The row is matched by pointer and only read once found.
void StructureRowChrome::fitRow(QListWidget* list, QWidget* row) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemWidget(list->item(i)) == row) {
            list->item(i)->setSizeHint(row->sizeHint());
            return;
        }
    }
}

void StructureRowChrome::styleTimeField(QAbstractSpinBox* field) {
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setFont(
        PulseFont::makeSystemVariant(22, PulseFont::heavy, PulseFont::Variant::monospacedDigits));
    field->setMinimumHeight(44);
    const auto restyle = [field] {
        // The multi-argument arg() fills both uses of %4, the selection and the focus border, from
        // one value. name() writes #rrggbb, which carries no alpha.
        field->setStyleSheet(
            QStringLiteral("QAbstractSpinBox { color: %1; background: %2; border: 1px solid %3; "
                           "border-radius: 10px; padding: 4px 12px; selection-background-color: "
                           "%4; selection-color: %5; } QAbstractSpinBox:focus { border: 2px solid "
                           "%4; }")
                .arg(PulsePalette::color(PulseColor::PulseInk).name(),
                     PulsePalette::color(PulseColor::PulseSurface2).name(),
                     PulsePalette::color(PulseColor::PulseLine).name(),
                     PulsePalette::color(PulseColor::PulseBlue).name(),
                     PulsePalette::color(PulseColor::PulseBg).name()));
    };
    restyle();
    Appearance::current().followColorScheme(field, restyle);
}

void StructureRowChrome::clearListBackground(QListWidget* list) {
    list->viewport()->setAutoFillBackground(false);
    // palette() gives a copy to edit, so the change takes effect only through setPalette().
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    list->setPalette(palette);
    // Rows draw their own state in the app's palette; the platform's
    // selection colour behind them would hide their chips and times.
    list->setStyleSheet(QStringLiteral("QListWidget::item, QListWidget::item:selected, "
                                       "QListWidget::item:hover { background: transparent; }"));
}

void StructureRowChrome::closeSheetOf(QWidget* widget) {
    // The cast gives null when the widget stands in no dialog, and then nothing happens. Closing
    // goes through reject(), so the dialog ends with the Rejected result.
    if (auto* dialog = qobject_cast<QDialog*>(SheetOverlay::sheetOf(widget)))
        dialog->reject();
}

SymbolLabel::SymbolLabel(QString name, ThemedColor color, qreal side, QWidget* parent)
    : QLabel(parent)
    , m_name(std::move(name))
    , m_color(color)
    , m_side(side) {
    // The cast drops fractions: a side of 20.5 gives a label of 20 by 20.
    setFixedSize(int(side), int(side));
    render();
    Appearance::current().followColorScheme(this, [this] { render(); });
}

void SymbolLabel::setSymbol(const QString& name, const ThemedColor& color) {
    m_name = name;
    m_color = color;
    render();
}

void SymbolLabel::render() {
    setPixmap(StructureRowChrome::symbol(m_name, m_color, m_side, devicePixelRatioF()));
}

TapRow::TapRow(const QString& symbol, const ThemedColor& symbolColor, const QString& text,
               const ThemedColor& textColor, QWidget* parent)
    : QWidget(parent) {
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
    // Takes focus by Tab as well as by click, which lets keyPressEvent work without a mouse.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);
    layout->addWidget(new SymbolLabel(symbol, symbolColor, 20, this));
    layout->addWidget(PulseLabel::label(text, PulseFont::regular17(), textColor, this));
    layout->addStretch(1);
}

void TapRow::click() {
    // Qt withholds mouse and key input from a disabled widget, but click() is public and can be
    // called from code, so the state is checked here too.
    if (isEnabled())
        emit clicked();
}

void TapRow::mousePressEvent(QMouseEvent* event) {
    // QWidget's own handler ignores a press, which would pass it on to the parent.
    event->accept();
}

void TapRow::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the row before letting go cancels the tap. In a row 44 high, y 43 still counts
    // and y 44 does not.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

void TapRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        click();
        // The key event stays accepted, so Return does not travel on to a surrounding dialog and
        // press its default button.
        return;
    }
    QWidget::keyPressEvent(event);
}
