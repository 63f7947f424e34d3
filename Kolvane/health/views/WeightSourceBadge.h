#pragma once

#include "ui/PulsePalette.h"

#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

// Where a weigh-in came from: typed in ("manual"), a Bluetooth scale
// ("ble_scale") or the health store ("apple_health"), compared exactly. Full:
// symbol and word on a capsule; compact: the symbol alone. Any other source
// shows nothing and takes no space.
class WeightSourceBadge : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QString symbol;
        QString label;
        QString accessibleName;
        PulseColor color;
    };
    static std::optional<Look> look(const std::optional<QString>& source);
    // The resource path of a weight screen's symbol.
    static QString symbolPath(const QString& name);

    // Drawing for rows painted in one go; an empty size for no source.
    static QSizeF paintedSize(const std::optional<QString>& source, bool compact);
    static void paint(QPainter& painter, const QRectF& box, const std::optional<QString>& source,
                      bool compact);

    WeightSourceBadge(std::optional<QString> source, bool compact, QWidget* parent = nullptr);

    void setSource(std::optional<QString> source);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_source;
    bool m_compact;
};
