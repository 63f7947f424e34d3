/*
 * Previews the reply being composed as a rounded strip and turns input on it into two signals:
 * tapped from the text column and cleared from the close button. setReply copies the reply into
 * m_reply, and the column reads that same object through a pointer, so both parts work from one
 * copy. The height follows the text: heightForWidth derives the column's width, asks the column
 * how tall its clamped text is there and adds the padding.
 */
#include "chat/views/ReplyPill.h"

#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/ClampedText.h"
#include "ui/FocusRing.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int padTop = 6;
constexpr int padLeading = 10;
constexpr int barWidth = 3;
constexpr int spacing = 8;

QFont labelFont() {
    return PulseFont::makeSystem(12, QFont::DemiBold);
}

QFont quoteFont() {
    return PulseFont::makeSystem(13, QFont::Normal);
}

// The label (when set) over the quote in at most two lines; one click target.
class ReplyColumn : public QWidget {
public:
    // Keeps a pointer to the reply instead of a copy, so the object must stay alive at the same
    // address while the column is in use, and a change to it shows only after an update().
    ReplyColumn(const ReplyToData* reply, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_reply(reply)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleDescription(ReplyPill::tr("Scrolls to the original message"));
        // Expanding vertically makes the column fill the row, so the space above and below the
        // text is clickable too; paintEvent does the centring itself.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // Counts the clamped quote lines times the line height, plus the label and a 1-pixel gap. With
    // 16-pixel quote lines and a 15-pixel label, two lines give 32 + 16 = 48. paintEvent must keep
    // the same fonts, gap and line limit, or the text is no longer centred in the measured height.
    int textHeight(int width) const {
        const QString label = m_reply->label.value_or(QString());
        int height = int(ClampedText::lines(m_reply->quote, quoteFont(), width, 2).size()) *
                     QFontMetrics(quoteFont()).height();
        if (!label.isEmpty())
            height += QFontMetrics(labelFont()).height() + 1;
        return height;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The lower bound of 0 makes text taller than the column lose its bottom, not its first
        // line.
        int y = std::max(0, (height() - textHeight(width())) / 2);
        const QString label = m_reply->label.value_or(QString());
        if (!label.isEmpty()) {
            const QFontMetrics metrics(labelFont());
            painter.setFont(labelFont());
            painter.setPen(PulsePalette::color(PulseColor::PulseBlue));
            painter.drawText(QRect(0, y, width(), metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(label, Qt::ElideRight, width()));
            y += metrics.height() + 1;
        }
        painter.setFont(quoteFont());
        painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
        const int lineHeight = QFontMetrics(quoteFont()).height();
        for (const QString& line : ClampedText::lines(m_reply->quote, quoteFont(), width(), 2)) {
            painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             line);
            y += lineHeight;
        }
        if (FocusRing::shows(this))
            FocusRing::paint(painter, rect());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The position is checked on release, so dragging off the text before letting go cancels
        // the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onTap)
            m_onTap();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
             event->key() == Qt::Key_Enter) &&
            m_onTap) {
            m_onTap();
            return;
        }
        // The base class ignores keys it does not use, which lets them travel on to the parent
        // widget.
        QWidget::keyPressEvent(event);
    }

private:
    const ReplyToData* m_reply;
    std::function<void()> m_onTap;
};

// "xmark" centred in a 44-point square that is all hit area.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent)
        : QAbstractButton(parent) {
        setFixedSize(ReplyPill::closeSide, ReplyPill::closeSide);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(ReplyPill::tr("Clear reply"));
        // Reads back the name set just above, so this order matters.
        setToolTip(accessibleName());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paintSymbol(painter, QStringLiteral("xmark"), QRectF(rect()).center(), 14,
                                   PulsePalette::color(PulseColor::PulseInkMute));
        if (FocusRing::shows(this))
            FocusRing::paint(painter, rect().adjusted(6, 6, -6, -6));
    }
};

} // namespace

ReplyPill::ReplyPill(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Never shorter than the close button's square.
    setMinimumHeight(closeSide);
    // The column gets the address of the m_reply member. It must stay a ReplyColumn, because
    // heightForWidth casts m_column back without a check.
    m_column = new ReplyColumn(
        &m_reply, [this] { emit tapped(); }, this);
    auto* close = new CloseButton(this);
    connect(close, &QAbstractButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        emit cleared();
    });
    m_close = close;
    auto* row = new QHBoxLayout(this);
    // The text is centred in the row; the insets above and below it are in
    // the pill's height.
    row->setContentsMargins(padLeading + barWidth + spacing, 0, 0, 0);
    // This gap between text and close button is the second of the two spacings that heightForWidth
    // subtracts.
    row->setSpacing(spacing);
    row->addWidget(m_column, 1);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    Appearance::current().followColorScheme(this);
}

// m_reply has to be assigned before updateGeometry, because the new height is measured through the
// column's pointer to it.
void ReplyPill::setReply(const ReplyToData& reply) {
    m_reply = reply;
    const QString label = reply.label.value_or(QString());
    m_column->setAccessibleName(label.isEmpty() ? reply.quote
                                                : label + QStringLiteral(". ") + reply.quote);
    updateGeometry();
    m_column->update();
    update();
}

int ReplyPill::heightForWidth(int width) const {
    // Mirrors the row's layout: 10 + 3 + 2 * 8 + 44 = 73 pixels are not text, so a 300-pixel pill
    // leaves 227. The floor of 1 keeps the wrapping width positive in a very narrow pill.
    const int columnWidth = std::max(1, width - padLeading - barWidth - 2 * spacing - closeSide);
    const int text = static_cast<const ReplyColumn*>(m_column)->textHeight(columnWidth);
    // A text height of 48 gives 60, while 16 gives only 28 and is raised to 44.
    return std::max(closeSide, text + 2 * padTop);
}

QSize ReplyPill::sizeHint() const {
    return {300, heightForWidth(width() > 0 ? width() : 300)};
}

QSize ReplyPill::minimumSizeHint() const {
    // Leaves 40 pixels for text: 10 + 3 + 16 + 44 + 40 = 113.
    return {padLeading + barWidth + 2 * spacing + closeSide + 40, closeSide};
}

void ReplyPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setBrush(PulsePalette::color(PulseColor::PulseBlue));
    painter.drawRoundedRect(QRectF(padLeading, padTop, barWidth, height() - 2 * padTop), 2, 2);
}
