#pragma once

#include "ui/Appearance.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;

// Gives the app's standard dialogs (message boxes, input prompts, and small
// dialogs of standard widgets that set the property `optInProperty`) the
// app's own look instead of
// the platform's: its palette in the scheme the app shows, its type, and its
// capsule buttons without the platform's stock icons (the accepting button
// filled, a destructive one in red). It watches the application for such
// dialogs as they show and restyles the shown ones when the scheme changes.
// The sheets the app draws itself are left alone. GUI thread only.
class DialogLook : public QObject {
    Q_OBJECT

public:
    static constexpr const char* optInProperty = "appDialogLook";

    explicit DialogLook(Appearance& appearance, QObject* parent = nullptr);
    ~DialogLook() override;

    // Whether `dialog` is one of the standard dialogs this look applies to.
    static bool applies(const QDialog* dialog);
    // Puts the look on `dialog` for `scheme`.
    static void apply(QDialog* dialog, ColorScheme scheme);
    // The style sheet of the look in `scheme`.
    static QString styleSheet(ColorScheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<Appearance> m_appearance;
};
