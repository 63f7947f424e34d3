#pragma once

#include <QProxyStyle>

// The app's scroll bars: a thin rounded handle in the palette's quiet ink on
// a clear track, without arrow buttons, in light and dark alike. The
// toolbar and menu bar overflow chevrons are drawn rather than read from
// image files, so that building a menu bar loads no image-format plug-ins.
// Everything else is the base style's.
class ThinScrollBarStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int extent = 8;
    static constexpr int minimumHandle = 28;

    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& position,
                                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
