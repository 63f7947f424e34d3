/*
 * Turns a screen name into a widget, never null, through its factory or a placeholder.
 */
#include "app/views/ShellScreens.h"

#include "app/views/PlaceholderView.h"

QWidget* ShellScreens::make(const QString& screenName, const ShellContext& context,
                            QWidget* parent) const {
    QWidget* widget = nullptr;
    // Calling an empty std::function throws, so a factory stored empty counts as missing.
    if (const auto it = m_factories.find(screenName); it != m_factories.end() && *it)
        widget = (*it)(context, parent);
    if (!widget)
        widget = new PlaceholderView(screenName, parent);
    if (widget->objectName().isEmpty())
        widget->setObjectName(screenName);
    return widget;
}
