#pragma once

#include "chat/ChatSheetModel.h"

#include <QPointF>
#include <QWidget>

#include <memory>

// Hosts the chat screen as a sheet over the window (a header with the day's
// title, a close button and a drag down on the header that closes it) or as
// an embedded column; both with a fade at the top so that messages scrolling
// under the edge blend into the background.
class ChatSheetView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal dragStartDistance = 12;
    static constexpr qreal dragDismissDistance = 60;

    // `content` is the chat screen; the host takes it as a child. The view
    // owns its model, which gives the title and lowers the sheet's flag.
    ChatSheetView(std::unique_ptr<ChatSheetModel> model, QWidget* content, bool embeddedInColumn,
                  QWidget* parent = nullptr);

    ChatSheetModel& model() const { return *m_model; }
    // Whether a finished drag on the header closes the sheet.
    static bool dragDismisses(QPointF translation);
    int fadeHeight() const { return m_embedded ? 40 : 108; }

    QWidget* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    // Ends text editing, then lowers the sheet flag.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshTitle();
    void layoutChildren();

    std::unique_ptr<ChatSheetModel> m_model;
    QWidget* m_content;
    bool m_embedded;
    QWidget* m_fade = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_titleLabel = nullptr;
    QPointF m_pressAt;
    bool m_pressing = false;
    bool m_dragging = false;
};
