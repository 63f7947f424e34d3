#include "support/Snapshot.h"

#include "support/LayoutCheck.h"
#include "ui/PulsePalette.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseBg).resolve());
    }
};

// The width of a card in the chat column.
constexpr int kCardWidth = 380;

void expectDrawn(const QImage& image, const QString& name) {
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != first;
    EXPECT_TRUE(varied) << name.toStdString() << " drew nothing";
}

} // namespace

bool Snapshot::enabled() {
    return !directory().isEmpty();
}

QString Snapshot::directory() {
    return qEnvironmentVariable("KOLVANE_SNAPSHOT_DIR");
}

QImage Snapshot::render(QWidget* widget, const QSize& size, ColorScheme scheme, const QString& name,
                        const std::function<void(QWidget*)>& settle) {
    Appearance& appearance = Appearance::current();
    const QString savedPreference = appearance.themePreference();
    appearance.setThemePreference(scheme == ColorScheme::dark ? QStringLiteral("dark")
                                                              : QStringLiteral("light"));

    QPointer<QWidget> formerParent = widget->parentWidget();
    Backdrop backdrop;
    backdrop.setAttribute(Qt::WA_DontShowOnScreen);
    widget->setParent(&backdrop);
    widget->setGeometry(margin, margin, size.width(), size.height());
    backdrop.resize(size.width() + 2 * margin, size.height() + 2 * margin);
    widget->show();
    backdrop.show();
    QApplication::processEvents();
    if (settle)
        settle(widget);
    QApplication::processEvents();

    // What is drawn is also checked: text that does not fit, controls out of
    // place, buttons without a name.
    const QStringList faults = LayoutCheck::faults(widget);
    if (!faults.isEmpty())
        ADD_FAILURE() << "layout of " << qPrintable(name) << " ("
                      << (scheme == ColorScheme::dark ? "dark" : "light") << "):\n  "
                      << qPrintable(faults.join(QStringLiteral("\n  ")));

    QImage image(backdrop.size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    backdrop.render(&image);

    if (enabled()) {
        QDir().mkpath(directory());
        const QString file = QStringLiteral("%1-%2.png")
                                 .arg(name, scheme == ColorScheme::dark ? QStringLiteral("dark")
                                                                        : QStringLiteral("light"));
        image.save(QDir(directory()).filePath(file));
    }

    backdrop.hide();
    widget->setParent(formerParent);
    appearance.setThemePreference(savedPreference);
    return image;
}

void renderBoth(const QString& name, const QSize& size, const std::function<QWidget*()>& make,
                const std::function<void(QWidget*)>& settle) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        std::unique_ptr<QWidget> widget(make());
        expectDrawn(Snapshot::render(widget.get(), size, scheme, name, settle), name);
    }
}

void renderBoth(const QString& name, int width, const std::function<QWidget*()>& make,
                const std::function<void(QWidget*)>& settle) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        std::unique_ptr<QWidget> widget(make());
        if (settle)
            settle(widget.get());
        const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                       : widget->sizeHint().height();
        expectDrawn(Snapshot::render(widget.get(), QSize(width, height), scheme, name), name);
    }
}

void renderBoth(const QString& name, const std::function<QWidget*()>& make,
                const std::function<void(QWidget*)>& settle) {
    renderBoth(name, kCardWidth, make, settle);
}
