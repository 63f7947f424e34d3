#pragma once

#include "ui/PulsePalette.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

class QAbstractSpinBox;
class QDialog;
class QListWidget;

// Pieces shared by the day-structure sheets and their rows: tinted symbols,
// the small mark of a slot's kind, flat text buttons in the palette, and the
// window-modal dialog a sheet is shown in.
namespace StructureRowChrome {

// A symbol from the day icons, filled with `color` (resolved now).
QPixmap symbol(const QString& name, const ThemedColor& color, qreal side, qreal devicePixelRatio);
// A flat button with text in `color`, restyled when the scheme changes.
QPushButton* textButton(const QString& text, const QFont& font, const ThemedColor& color,
                        QWidget* parent);
// Shows `sheet` in a window-modal dialog over `presenter`'s window, deleted
// when closed.
QDialog* present(QWidget* presenter, QWidget* sheet, const QSize& size);
// Gives the list item that shows `row` the row's height (nothing when the row
// is no longer in the list: a cleared list deletes its row widgets later).
void fitRow(QListWidget* list, QWidget* row);
// A time field that looks like the rest of the sheet: the time in large
// digits on a rounded field in the palette, no spin arrows (the arrow keys and
// the wheel still step it), restyled when the scheme changes.
void styleTimeField(QAbstractSpinBox* field);
// A list drawn on the sheet's own background.
void clearListBackground(QListWidget* list);
// Closes the dialog `widget` stands in, if any.
void closeSheetOf(QWidget* widget);

} // namespace StructureRowChrome

// A symbol in a shared colour that follows the scheme.
class SymbolLabel : public QLabel {
    Q_OBJECT

public:
    SymbolLabel(QString name, ThemedColor color, qreal side, QWidget* parent = nullptr);
    void setSymbol(const QString& name, const ThemedColor& color);

private:
    void render();
    QString m_name;
    ThemedColor m_color;
    qreal m_side;
};

// A row of a list's foot (a symbol and a text) that the whole rectangle taps:
// "Add to my day", "Training types".
class TapRow : public QWidget {
    Q_OBJECT

public:
    TapRow(const QString& symbol, const ThemedColor& symbolColor, const QString& text,
           const ThemedColor& textColor, QWidget* parent = nullptr);
    void click();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
