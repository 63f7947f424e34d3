#pragma once

#include <QString>

class ActivitySpinner;
class QVBoxLayout;
class QWidget;

// The first line of a profile row: its eyebrow title with the row's busy
// spinner beside it. Adds the line to `column` and gives the spinner back.
ActivitySpinner* addProfileRowHeader(QVBoxLayout* column, const QString& title, QWidget* row);
