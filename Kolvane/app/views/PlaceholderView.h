#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// Stands in for a screen that a later part of the app provides: shows the
// screen's name (and an optional line of detail) on the screen background,
// under the screen's name as its object and accessible name, so the shell
// around it can be laid out, tested and looked at.
class PlaceholderView : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderView(const QString& viewName, QWidget* parent = nullptr);

    QString viewName() const { return objectName(); }
    QString detail() const { return m_detail; }
    void setDetail(const QString& detail);

signals:
    // After every paint; the start-up benchmark waits for it.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_detail;
};
