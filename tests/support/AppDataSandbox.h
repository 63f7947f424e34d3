#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// Points every standard location (home, XDG data, config, cache and runtime
// folders) into a fresh temporary folder for the life of one test, with Qt's
// test mode on, so tests never touch the user's files or each other's.
class AppDataSandbox {
public:
    AppDataSandbox();
    ~AppDataSandbox();
    AppDataSandbox(const AppDataSandbox&) = delete;
    AppDataSandbox& operator=(const AppDataSandbox&) = delete;

    QString root() const { return m_dir.path(); }
    // A path below the sandbox root.
    QString path(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QMap<QByteArray, QByteArray> m_saved;
};
