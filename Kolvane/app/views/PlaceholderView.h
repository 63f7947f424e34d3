#pragma once

#include "shell/ShellScreens.h"

#include <QString>
#include <QWidget>

#include <functional>

// Stands in for a screen that a later part of the app provides: shows the
// screen's name on the screen background, under the screen's name as its
// object and accessible name, so the shell around it can be laid out, tested
// and looked at.
class PlaceholderView : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderView(const QString& viewName, QWidget* parent = nullptr);

    QString viewName() const { return objectName(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// `made`, named `screenName` unless it has a name of its own, or a
// placeholder under that name when nobody filled the screen.
QWidget* screenOrPlaceholder(QWidget* made, const QString& screenName, QWidget* parent);

// The shell's screen `Screen` built from `screens`, or its placeholder.
template <typename Screen>
QWidget* makeShellScreen(const ShellScreens& screens, const ShellHostContext& context,
                         QWidget* parent) {
    return screenOrPlaceholder(screens.make<Screen>(context, parent), ShellScreens::name<Screen>(),
                               parent);
}
