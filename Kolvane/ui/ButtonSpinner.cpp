/*
 * Gives a widget one spinner child, found again by its object name, and shows it while the widget
 * is busy. An event filter keeps the spinner in the middle of its host. Visibility is the only
 * switch needed, since the spinner starts and stops its own timer when shown or hidden.
 */
#include "ui/ButtonSpinner.h"

#include "ui/ActivitySpinner.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPointer>

namespace {

const QString spinnerName = QStringLiteral("ButtonSpinner");

// Keeps the spinner centred on its host as the host is resized.
class Centerer : public QObject {
public:
    // The spinner owns this object, so the filter goes away with it.
    Centerer(QWidget* host, ActivitySpinner* spinner)
        : QObject(spinner)
        , m_host(host)
        , m_spinner(spinner) {
        host->installEventFilter(this);
        place();
    }

    void place() {
        if (!m_host || !m_spinner)
            return;
        const QSize side = m_spinner->sizeHint();
        // A 20-point spinner on a 100 by 40 host lands at (40, 10).
        m_spinner->setGeometry((m_host->width() - side.width()) / 2,
                               (m_host->height() - side.height()) / 2, side.width(), side.height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        return false;
    }

private:
    QPointer<QWidget> m_host;
    QPointer<ActivitySpinner> m_spinner;
};

} // namespace

namespace ButtonSpinner {

ActivitySpinner* of(const QWidget* widget) {
    // Looks at direct children only, so a spinner belonging to a nested widget is not mistaken for
    // this one's.
    return widget ? widget->findChild<ActivitySpinner*>(spinnerName, Qt::FindDirectChildrenOnly)
                  : nullptr;
}

ActivitySpinner* attach(QWidget* widget, ThemedColor tint, qreal scale) {
    // An existing spinner keeps its tint and scale; the arguments count only on the first call.
    if (ActivitySpinner* existing = of(widget))
        return existing;
    auto* spinner = new ActivitySpinner(tint, scale, widget);
    spinner->setObjectName(spinnerName);
    // Hidden explicitly, so that showing the host does not show the spinner too.
    spinner->hide();
    new Centerer(widget, spinner);
    return spinner;
}

void setBusy(QWidget* widget, bool busy) {
    ActivitySpinner* spinner = attach(widget, ThemedColor::white());
    spinner->setVisible(busy);
    if (busy)
        spinner->raise();
}

void setBusy(QAbstractButton* button, bool busy, const QString& label) {
    button->setText(busy ? QString() : label);
    setBusy(static_cast<QWidget*>(button), busy);
}

} // namespace ButtonSpinner
