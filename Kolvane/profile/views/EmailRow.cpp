/*
 * Shows an address on one line and shortens it to fit. The full text stays in m_email, and elide()
 * derives the shown text from it after setEmail() and after a resize.
 */
#include "profile/views/EmailRow.h"

#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QFontMetrics>
#include <QVBoxLayout>

EmailRow::EmailRow(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("EmailRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* eyebrow = new PulseLabel(tr("EMAIL"), this);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(eyebrow);
    column->addWidget(eyebrow);
    m_address = new PulseLabel(QString(), this);
    m_address->setObjectName(QStringLiteral("EmailAddress"));
    m_address->setTextFormat(Qt::PlainText);
    m_address->setFont(PulseFont::regular17());
    m_address->setColor(PulseColor::PulseInkSoft);
    m_address->setMinimumWidth(40);
    // Without Ignored, a long address would ask for its full width and stretch the row.
    m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_address);
}

void EmailRow::setEmail(const QString& email) {
    m_email = email;
    m_address->setAccessibleName(email);
    elide();
}

QString EmailRow::shownText() const {
    return m_address->text();
}

void EmailRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void EmailRow::elide() {
    // 32 is the two side margins of 16: a row 300 wide leaves 268, and one 50 wide falls back to
    // 40.
    const int width = qMax(40, this->width() - 32);
    m_address->setText(QFontMetrics(m_address->font()).elidedText(m_email, Qt::ElideMiddle, width));
}
