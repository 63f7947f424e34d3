#pragma once

#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QWidget>

class QDialog;

// A bundled symbol of the scale screens (":/scale/<name>.svg") in one colour.
class ScaleSymbol : public QWidget {
    Q_OBJECT

public:
    ScaleSymbol(const QString& name, qreal pointSize, ThemedColor color, QWidget* parent = nullptr);
    QString name() const { return m_name; }
    void setSymbol(const QString& name, ThemedColor color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pointSize;
    ThemedColor m_color;
};

// A plain button whose whole rectangle answers to clicks; what it shows is
// the child widgets laid out in it, which let the clicks through.
class PlainRowButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlainRowButton(QWidget* parent = nullptr);
    // Lets clicks on `child` (and its children) reach the button.
    static void passClicks(QWidget* child);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Shows `content` in a window-modal sheet over `parent`'s window; the sheet
// deletes itself (and its content) when it closes, after its `finished()`.
QDialog* presentScaleSheet(QWidget* content, QWidget* parent, const QSize& size);
