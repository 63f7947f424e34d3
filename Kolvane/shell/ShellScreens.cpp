/*
 * Looks up a factory by screen name and runs it; an empty factory counts as none.
 */
#include "shell/ShellScreens.h"

QWidget* ShellScreens::make(const QString& screenName, const ShellHostContext& context,
                            QWidget* parent) const {
    const auto it = m_factories.find(screenName);
    if (it == m_factories.end() || !*it)
        return nullptr;
    return (*it)(context, parent);
}
