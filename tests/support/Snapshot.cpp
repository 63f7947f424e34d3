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

namespace {

class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseBg).resolve());
    }
};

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
