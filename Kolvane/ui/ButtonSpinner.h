#pragma once

#include "ui/PulsePalette.h"

#include <QString>

class ActivitySpinner;
class QWidget;
class QAbstractButton;

// Puts the activity spinner in place of a busy control's label: the spinner
// sits centred on the widget and the label is cleared, so a button keeps its
// size and look while its request runs.
namespace ButtonSpinner {

// The widget's spinner, made on first use with the given tint and scale.
ActivitySpinner* attach(QWidget* widget, ThemedColor tint, qreal scale = 1.0);
// The spinner attached to `widget`, or null.
ActivitySpinner* of(const QWidget* widget);
// Shows or hides the spinner; a button's text becomes empty while busy and
// `label` otherwise. A widget without a spinner gets a white one.
void setBusy(QAbstractButton* button, bool busy, const QString& label);
void setBusy(QWidget* widget, bool busy);

} // namespace ButtonSpinner
