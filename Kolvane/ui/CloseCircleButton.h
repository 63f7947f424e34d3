#pragma once

#include "ui/GlassControlModifier.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/ShadowStyle.h"

#include <QAbstractButton>

#include <optional>

// The circular close button of sheets and panels: a glass variant sized by
// `diameter`, and a system variant whose size the platform look fixes. Its
// user connects `clicked`.
class CloseCircleButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Fields {
        qreal diameter = 32;
        bool glass = true;
    };

    struct Display {
        QSize size;
        QString symbol;        // "xmark"
        qreal symbolPointSize; // 14
        QFont::Weight symbolWeight;
        ThemedColor symbolColor;
        std::optional<GlassControlModifier> glass; // the glass background, or none
        ThemedColor fill;                          // the system variant's disc
        ShadowStyle shadow;
        QString accessibleName;

        friend bool operator==(const Display&, const Display&);
    };

    // The side of the system variant.
    static constexpr int systemSize = 30;

    static Display derive(qreal diameter, bool glass);

    explicit CloseCircleButton(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    Display display() const { return derive(m_fields.diameter, m_fields.glass); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyDisplay();

    Fields m_fields;
    bool m_hovered = false;
};
