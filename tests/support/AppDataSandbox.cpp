/*
 * Redirects the environment variables behind the standard folders to a temporary folder, and puts
 * them back on destruction. Create the sandbox before the code under test looks up a folder, since
 * a path read earlier keeps its old value.
 */
#include "support/AppDataSandbox.h"

#include <QDir>
#include <QStandardPaths>

namespace {
const char* const kVariables[] = {"HOME",           "XDG_DATA_HOME",  "XDG_CONFIG_HOME",
                                  "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};
}

AppDataSandbox::AppDataSandbox() {
    for (const char* name : kVariables) {
        // A variable that was unset gets no entry, which tells the destructor to unset it again
        // rather than leave it empty.
        if (qEnvironmentVariableIsSet(name))
            m_saved.insert(name, qgetenv(name));
    }
    const QString root = m_dir.path();
    QDir(root).mkpath(QStringLiteral("runtime"));
    // The XDG rules require the runtime folder to be accessible to its owner alone.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_STATE_HOME", (root + QStringLiteral("/.local/state")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
}

AppDataSandbox::~AppDataSandbox() {
    QStandardPaths::setTestModeEnabled(false);
    for (const char* name : kVariables) {
        if (m_saved.contains(name))
            qputenv(name, m_saved.value(name));
        else
            qunsetenv(name);
    }
}

QString AppDataSandbox::path(const QString& relative) const {
    return QDir(m_dir.path()).filePath(relative);
}
