#pragma once

#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>

class ActivitySpinner;
class PulseLabel;
class QHBoxLayout;
class QMenu;

// Small pieces the coach spreadsheet's screens share.
namespace SheetWidgets {

QFont font(qreal size, QFont::Weight weight);
// A text field in the shared colours (its fill, text and placeholder),
// following the colour scheme.
void styleField(QWidget* field, PulseColor fill = PulseColor::PulseSurface2);

} // namespace SheetWidgets

// One line of text cut in the middle when it does not fit.
class MiddleElidedLabel : public QWidget {
    Q_OBJECT

public:
    MiddleElidedLabel(QString text, const QFont& font, ThemedColor color,
                      QWidget* parent = nullptr);
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    ThemedColor m_color;
};

// One single-colour symbol in a square box.
class SheetSymbol : public QWidget {
    Q_OBJECT

public:
    SheetSymbol(QString name, qreal pointSize, ThemedColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    static QString pathFor(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pointSize;
    ThemedColor m_color;
};

// A widget that fills its rounded rectangle with a colour.
class RoundedFrame : public QWidget {
    Q_OBJECT

public:
    RoundedFrame(ThemedColor fill, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemedColor m_fill;
    qreal m_radius;
};

// A plain button whose whole area is its content: a row laid out inside it.
class RowButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit RowButton(QWidget* parent = nullptr);
    QHBoxLayout* row() const { return m_row; }
    // Fills the button's rounded rectangle (clear by default).
    void setFill(ThemedColor fill, qreal radius);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
    ThemedColor m_fill;
    qreal m_radius = 0;
};

// The label of the section's main buttons: a symbol, a heavy title, and a
// chevron at the trailing edge, or a small spinner while busy.
class ActionRowButton : public RowButton {
    Q_OBJECT

public:
    ActionRowButton(const QString& symbol, const QString& title, QWidget* parent = nullptr);
    void setBusy(bool busy);

private:
    SheetSymbol* m_chevron;
    ActivitySpinner* m_spinner;
};

// A row of a symbol and a wrapping text on a tinted rounded rectangle.
class ToneBanner : public RoundedFrame {
    Q_OBJECT

public:
    ToneBanner(const QString& symbol, const QString& text, PulseColor tone, qreal opacity,
               qreal radius, QWidget* parent = nullptr);
    PulseLabel* text() const { return m_text; }

private:
    PulseLabel* m_text;
};

// The confidence pill: "Looks clear" at 0.8 or more, else an amber
// "Please check, click if correct" that confirms when tapped.
class ConfidenceTag : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double clearFrom = 0.8;
    static bool isClear(double confidence) { return confidence >= clearFrom; }
    static QString textFor(double confidence);

    explicit ConfidenceTag(double confidence, QWidget* parent = nullptr);
    bool clear() const { return m_clear; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_clear;
};

// A chip that shows the current choice and opens a menu of choices, the
// current one checked.
class ChoiceMenuButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Item {
        QString key;
        QString text;
    };
    // `monospaced` chips (columns) are compact; the others take the width.
    ChoiceMenuButton(QString chipText, QList<Item> items, QString currentKey, bool monospaced,
                     QWidget* parent = nullptr);
    QMenu* menu() const { return m_menu; }
    QString chipText() const { return text(); }
    QSize sizeHint() const override;

signals:
    void chosen(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* m_menu;
    bool m_monospaced;
};
