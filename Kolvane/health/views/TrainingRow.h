#pragma once

#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QFont>

#include <optional>

// One tappable row of the training lists: an optional leading mark, a title
// with up to two caption lines under it, optional trailing captions and an
// optional chevron. Painted; the whole row is the tap target.
class TrainingRow : public QAbstractButton {
    Q_OBJECT

public:
    struct Caption {
        QString text;
        ThemedColor color = PulseColor::PulseInkQuiet;
    };
    struct Fields {
        QString iconPath; // a resource path, or empty for none
        ThemedColor iconColor = PulseColor::PulseInkQuiet;
        qreal iconSize = 20;
        QString title;
        ThemedColor titleColor = PulseColor::PulseInk;
        QList<QString> lines; // caption lines under the title
        QList<Caption> trailing;
        bool chevron = false;
        bool selected = false; // told to assistive technology
        ThemedColor separator = ThemedColor::clear();
        ThemedColor background = ThemedColor::clear();
    };

    // ":/health/<name>.svg", or the shared kit's symbol of that name.
    static QString symbol(const QString& name);

    explicit TrainingRow(Fields fields, QWidget* parent = nullptr);
    const Fields& fields() const { return m_fields; }
    void setFields(Fields fields);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
};
