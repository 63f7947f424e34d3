#include "app/views/ShellScreens.h"

#include "app/views/PlaceholderView.h"

QWidget* ShellScreens::make(const QString& viewName, const ShellContext& context,
                            QWidget* parent) const {
    QWidget* widget = nullptr;
    if (const auto it = m_factories.find(viewName); it != m_factories.end() && *it)
        widget = (*it)(context, parent);
    if (!widget)
        widget = new PlaceholderView(viewName, parent);
    if (widget->objectName().isEmpty())
        widget->setObjectName(viewName);
    return widget;
}
