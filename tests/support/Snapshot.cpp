/*
 * Draws a widget off screen in a chosen colour scheme, checks the layout of what was drawn and
 * returns the picture, which is also saved when a snapshot directory is set. The renderBoth()
 * overloads build a widget for each scheme, pass it to Snapshot::render() and require with
 * expectDrawn() that the result is not blank. expectShows() adds a search through the texts of the
 * widget tree, since the pixels cannot tell which words they show. The application's style and
 * theme are shared state: the theme is put back after each picture, the style stays.
 */
#include "support/Snapshot.h"

#include "support/LayoutCheck.h"
#include "ui/PulsePalette.h"
#include "ui/ThinScrollBarStyle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Resolves the colour at each paint, so the background follows the scheme that is set at that
// moment.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseBg).resolve());
    }
};

} // namespace

// Blank means that every sampled pixel equals the top left one. Every third pixel in each
// direction is read, so a lone detail under 3 px can be missed. The assertion for a null image
// leaves this function alone; the caller goes on.
void expectDrawn(const QImage& image, const QString& name) {
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != first;
    EXPECT_TRUE(varied) << name.toStdString() << " drew nothing";
}

// Collects what the root and its visible descendants say, in the form a reader sees. One widget
// can add the same words more than once, as text and as accessible name, so the list serves for
// searching and not for counting.
QStringList shownTexts(const QWidget* root) {
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts.append(text);
    };
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        // The root is always read; a descendant counts unless it is hidden below the root.
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add(Qt::mightBeRichText(label->text())
                    ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                    : label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(button->text());
        else if (const auto* line = qobject_cast<const QLineEdit*>(widget))
            add(line->text().isEmpty() ? line->placeholderText() : line->text());
        else if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
            add(edit->toPlainText());
        else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
            add(plain->toPlainText());
        add(widget->accessibleName());
        // What a screen reader is told, for widgets that keep no text of
        // their own (an answer's text runs).
        if (QAccessibleInterface* accessible =
                QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget)))
            add(accessible->text(QAccessible::Name));
    }
    return texts;
}

void expectShows(const QImage& image, const QWidget* root, const QStringList& texts,
                 const QString& name) {
    expectDrawn(image, name);
    const QStringList shown = shownTexts(root);
    // A text counts as found when any single entry contains it. Words split over two widgets do
    // not match as one text.
    for (const QString& text : texts) {
        const bool found = std::any_of(shown.begin(), shown.end(),
                                       [&](const QString& s) { return s.contains(text); });
        EXPECT_TRUE(found) << name.toStdString() << " does not show \"" << text.toStdString()
                           << "\"; it shows:\n  "
                           << shown.join(QStringLiteral("\n  ")).toStdString();
    }
}

bool Snapshot::enabled() {
    return !directory().isEmpty();
}

QString Snapshot::directory() {
    // An unset variable gives an empty string, which enabled() takes as "do not save"; drawing and
    // checking go on without it.
    return qEnvironmentVariable("KOLVANE_SNAPSHOT_DIR");
}

QImage Snapshot::render(QWidget* widget, const QSize& size, ColorScheme scheme, const QString& name,
                        const std::function<void(QWidget*)>& settle) {
    // A picture shows the app's own style, as the app installs it at start
    // (its thin scroll bars in the app's palette).
    if (!qobject_cast<ThinScrollBarStyle*>(QApplication::style()))
        QApplication::setStyle(new ThinScrollBarStyle());
    Appearance& appearance = Appearance::current();
    const QString savedPreference = appearance.themePreference();
    appearance.setThemePreference(scheme == ColorScheme::dark ? QStringLiteral("dark")
                                                              : QStringLiteral("light"));

    // A guarded pointer, because `settle` runs arbitrary code: if the former parent is destroyed
    // meanwhile, this becomes null and the widget ends up without a parent.
    QPointer<QWidget> formerParent = widget->parentWidget();
    Backdrop backdrop;
    // Makes the backdrop count as visible, so that layouts run and LayoutCheck::faults() looks at
    // the widget, without a window appearing.
    backdrop.setAttribute(Qt::WA_DontShowOnScreen);
    widget->setParent(&backdrop);
    widget->setGeometry(margin, margin, size.width(), size.height());
    backdrop.resize(size.width() + 2 * margin, size.height() + 2 * margin);
    // setParent() hides a widget, so it has to be shown again explicitly.
    widget->show();
    backdrop.show();
    // Events are handled once before `settle`, so that it meets a widget already laid out, and
    // once after it, so that its changes are laid out before the check and the picture.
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

    // The image has more pixels than the backdrop has units, and the device pixel ratio makes
    // painting scale to match: at a ratio of 2, a backdrop of 100 by 50 fills 200 by 100 pixels.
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
    // The backdrop lives on the stack and would delete its children when it goes. Handing the
    // widget back first leaves it to its owner, such as the unique_ptr in renderBoth(), and avoids
    // a double delete.
    widget->setParent(formerParent);
    appearance.setThemePreference(savedPreference);
    return image;
}

void renderBoth(const QString& name, const QSize& size, const std::function<QWidget*()>& make,
                const std::function<void(QWidget*)>& settle) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // A new widget for each scheme, so nothing that `settle` changed or the widget cached in
        // the light one carries over into the dark one.
        std::unique_ptr<QWidget> widget(make());
        expectDrawn(Snapshot::render(widget.get(), size, scheme, name, settle), name);
    }
}

void renderBoth(const QString& name, int width, const std::function<QWidget*()>& make,
                const std::function<void(QWidget*)>& settle) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        std::unique_ptr<QWidget> widget(make());
        // Runs before the height is measured, since it may change the content and with it the
        // height. It is therefore not passed on to render(), where it would run a second time.
        if (settle)
            settle(widget.get());
        // Wrapped content gets the height it needs at this width; other widgets get the height of
        // their size hint.
        const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                       : widget->sizeHint().height();
        expectDrawn(Snapshot::render(widget.get(), QSize(width, height), scheme, name), name);
    }
}

void renderBoth(const QString& name, const std::function<QWidget*()>& make,
                const std::function<void(QWidget*)>& settle) {
    // Every width but the usual one is appended to the name, so the three pictures of a scheme do
    // not overwrite each other.
    for (const int width : {narrowCardWidth, cardWidth, wideCardWidth})
        renderBoth(width == cardWidth ? name : name + QStringLiteral("-%1").arg(width), width, make,
                   settle);
}
