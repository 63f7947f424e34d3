#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// The plain card the day screen's stand-ins for views of other parts of the
// app are built on: an eyebrow, lines of text, child widgets and a row of
// buttons on a rounded surface. Each stand-in keeps the name, fields and
// callbacks of the view it stands for, which replaces it.
class StandInCard : public QWidget {
    Q_OBJECT

public:
    explicit StandInCard(const QString& eyebrow, QWidget* parent = nullptr);

    void addText(const QString& text, bool soft = true);
    void addWidget(QWidget* widget);
    QPushButton* addButton(const QString& text, std::function<void()> action);

protected:
    void paintEvent(QPaintEvent* event) override;

    QVBoxLayout* m_layout;
    QHBoxLayout* m_buttons = nullptr;
};
