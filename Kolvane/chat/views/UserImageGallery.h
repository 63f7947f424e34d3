#pragma once

#include <QStringList>
#include <QWidget>

class MessageImages;

// The images a user sent with a message, right-aligned above its text: one
// image as a thumbnail at most 280 wide and 320 high, several as a grid of
// two 138-point square columns. A tap reports the tapped image's index. An
// image not at hand shows the placeholder until it loads.
class UserImageGallery : public QWidget {
    Q_OBJECT

public:
    static constexpr int tile = 138;
    static constexpr int tileGap = 4;
    static constexpr int maxWidth = 2 * tile + tileGap;
    static constexpr int singleMaxHeight = 320;

    UserImageGallery(MessageImages* images, QStringList urls, QWidget* parent = nullptr);

    void setUrls(const QStringList& urls);
    const QStringList& urls() const { return m_urls; }
    // The rectangle of image `index` in a gallery `width` wide.
    QRect imageRect(int index, int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void imageTapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MessageImages* m_images;
    QStringList m_urls;
};
