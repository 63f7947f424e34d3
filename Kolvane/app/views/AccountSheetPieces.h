#pragma once

#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

class QVBoxLayout;

// The small widgets the account sheet and its sections are built of.
namespace AccountSheetPieces {

// One symbol in a shared colour, in the box that text of `pointSize` gives it.
class SymbolView : public QWidget {
public:
    SymbolView(const QString& name, qreal pointSize, ThemedColor color, QWidget* parent = nullptr);
    void setName(const QString& name);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
    ThemedColor m_color;
};

// The thin line between the sheet's entries.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The initials on a filled circle.
class AvatarView : public QLabel {
public:
    static constexpr int side = 44;
    explicit AvatarView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A one-line label that cuts its text where it does not fit.
class ElidingLabel : public PulseLabel {
public:
    explicit ElidingLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Qt::TextElideMode m_mode;
};

// A button whose look is its child widgets: the whole rectangle, gaps
// included, takes the click.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The sheet's texts let clicks through to the rows they sit in.
PulseLabel* clickThrough(PulseLabel* label);
// A section's small capitals title.
PulseLabel* eyebrow(const QString& text);
// A leading column with the sections' spacing and padding.
QVBoxLayout* columnFrame(QWidget* frame);

} // namespace AccountSheetPieces
