/*
 * Shows the sections of a ManualAddSheetModel as rows and sends clicks and typed amounts back to
 * it. Control runs in a circle: a row calls the model, the model's resultsChanged signal runs
 * apply(), and apply() compares the new list with the one last shown before it touches a widget.
 * Rows do not add or remove themselves, so the display follows the model alone. Widgets are looked
 * up by food id, or by text for the titles, and put into the layout in the order of the model's
 * list. Add rows and titles are hidden and kept when they leave, while selected rows are
 * destroyed.
 */
#include "food/views/ManualAddResultList.h"

#include "food/views/FoodViewPieces.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace {

using Model = ManualAddSheetModel;

QFont monoBold(qreal size) {
    return PulseFont::makeSystemVariant(size, QFont::Bold, PulseFont::Variant::monospaced);
}

// An add row: the food's name and a plus symbol; a click, or Return on it,
// selects the food. A click leaves the keyboard in the search field, so
// typing goes on there; Tab and the arrow keys reach the row.
class AddRowButton : public QAbstractButton {
public:
    // The name is kept as the button's full text, which a click passes on to the model; only the
    // painted copy is shortened.
    AddRowButton(QString foodId, QString name, QWidget* parent)
        : QAbstractButton(parent)
        , m_foodId(std::move(foodId)) {
        setObjectName(QStringLiteral("addRow"));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // With a fixed vertical policy the row stays at the 44 of its size hint, and only the
        // width follows the list.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setText(name);
        setAccessibleName(name);
        setAccessibleDescription(ManualAddResultList::tr("Adds this food to the selection."));
        Appearance::current().followColorScheme(this);
    }
    const QString& foodId() const { return m_foodId; }
    QSize sizeHint() const override { return {200, 44}; }
    QSize minimumSizeHint() const override { return {60, 44}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The symbol is 21.25 square at the right edge, centred in height. In a row of 200 by 44
        // it starts at x 178.75 and y 11.375, which leaves 170.75 for the name after the gap of 8.
        const qreal icon = 17 * 1.25;
        const QRectF iconBox(width() - icon, (height() - icon) / 2.0, icon, icon);
        painter.setFont(PulseFont::regular17());
        painter.setPen(ThemedColor(PulseColor::PulseInk).resolve());
        const QRectF textBox(0, 0, iconBox.left() - 8, height());
        painter.drawText(
            textBox, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
        TemplateImage::paint(painter, FoodViewPieces::symbolPath(QStringLiteral("plus.circle")),
                             iconBox, ThemedColor(PulseColor::PulseBlue).resolve());
    }

private:
    QString m_foodId;
};

// The rounded box around a gram field: a click anywhere in it types into
// the field (the field is narrower and lower than the box it sits in).
class GramBox : public QWidget {
public:
    // The field is not made here: SelectedRow puts it in afterwards, and the mouse handler looks
    // it up at each press.
    explicit GramBox(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(52, 34);
        setCursor(Qt::IBeamCursor);
        Appearance::current().followColorScheme(this);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Only a left press goes to the field. Other buttons, or a box without a field, get the
        // default handling, which lets the press go on to the parent.
        if (auto* field = findChild<QLineEdit*>(); field && event->button() == Qt::LeftButton) {
            field->setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The outline is 1 wide and centred on its path, so the path is moved in by half a unit;
        // otherwise the outer half of the line would fall outside the widget and be cut off.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(shape, ThemedColor(PulseColor::PulseBg).resolve());
        painter.strokePath(shape, QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
    }
};

// A selected food: its gram field, its name and the remove button.
class SelectedRow : public QWidget {
public:
    // The row keeps the food id only inside its two connections. The full name is stored as well,
    // because the label holds a shortened form of it.
    SelectedRow(ManualAddSheetModel* model, const QString& foodId, const QString& name,
                QWidget* parent)
        : QWidget(parent)
        , m_fullName(name) {
        setObjectName(QStringLiteral("selectedRow"));
        setMinimumHeight(44);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* box = new GramBox(this);
        auto* boxLayout = new QHBoxLayout(box);
        // The box is 52 wide, and margins of 6 on both sides leave 40, the fixed width of the
        // field. Change these three numbers together.
        boxLayout->setContentsMargins(6, 0, 6, 0);
        boxLayout->setSpacing(1);
        m_field = new QLineEdit(box);
        m_field->setObjectName(QStringLiteral("amountField"));
        FoodViewPieces::themeField(m_field);
        m_field->setPlaceholderText(ManualAddResultList::tr("g"));
        m_field->setAlignment(Qt::AlignCenter);
        m_field->setFont(PulseFont::monoBold12());
        m_field->setFixedWidth(40);
        // This is a hint for on-screen keyboards and filters nothing typed on a real one. What
        // counts as an amount is decided by the model, and its answer is written back below.
        m_field->setInputMethodHints(Qt::ImhDigitsOnly);
        m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_field->setAccessibleName(ManualAddResultList::tr("Amount in grams for %1").arg(name));
        boxLayout->addWidget(m_field);
        row->addWidget(box);

        m_name = new PulseLabel(name, this);
        m_name->setFont(PulseFont::regular17());
        m_name->setColor(PulseColor::PulseInk);
        // The label's own text width is ignored, so a long name is cut to the space left over
        // instead of pushing the remove button out or widening the sheet.
        m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(m_name, 1);

        FoodSymbolButton::Look look;
        look.symbolPath = FoodViewPieces::symbolPath(QStringLiteral("minus.circle.fill"));
        look.symbolSize = 19 * 1.25;
        look.color = PulseColor::PulseBlue;
        auto* remove = new FoodSymbolButton(look, this);
        remove->setObjectName(QStringLiteral("removeSelected"));
        // (As the add rows: reached with the keyboard, never by a click.)
        remove->setFocusPolicy(Qt::TabFocus);
        remove->setAccessibleName(ManualAddResultList::tr("Remove %1").arg(name));
        row->addWidget(remove);

        // The row does not own the model, so both connections check that it still exists before
        // they call it.
        QPointer<ManualAddSheetModel> guarded = model;
        // textEdited fires for the user's typing but not for setText(), so writing the model's
        // value back here, or through setAmount(), does not start another round.
        connect(m_field, &QLineEdit::textEdited, this,
                [this, guarded, foodId](const QString& text) {
                    if (!guarded)
                        return;
                    guarded->setAmount(foodId, text);
                    // The field shows what the model kept.
                    for (const auto& item : guarded->selected()) {
                        // The text is replaced only when it differs, because setText() moves the
                        // cursor to the end and would disturb typing in the middle of a number.
                        if (item.foodId == foodId && m_field->text() != item.amount)
                            m_field->setText(item.amount);
                    }
                });
        // A removal can bring apply() about while this click is still being handled, which is why
        // apply() drops the row with deleteLater() and not with delete.
        connect(remove, &QAbstractButton::clicked, this, [guarded, foodId] {
            if (guarded)
                guarded->removeSelected(foodId);
        });
    }

    QLineEdit* field() const { return m_field; }
    // Called by apply() for new and kept rows alike. While the user types, the model's value
    // normally equals the field's text, and the check then leaves the cursor and selection alone.
    void setAmount(const QString& amount) {
        if (m_field->text() != amount)
            m_field->setText(amount);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Shortened from the stored full name and not from the label's current text, so that
        // letters come back when the row gets wider.
        m_name->setText(m_name->fontMetrics().elidedText(m_fullName, Qt::ElideRight,
                                                         std::max(0, m_name->width())));
    }

private:
    QString m_fullName;
    QLineEdit* m_field;
    PulseLabel* m_name;
};

} // namespace

// The model is not owned and has to exist whenever apply() runs. The progress and empty lines are
// made once here and live as long as the list; apply() places them in the layout.
ManualAddResultList::ManualAddResultList(ManualAddSheetModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("ManualAddResultList"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_progress = new QWidget(this);
    m_progress->setMinimumHeight(40);
    auto* progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    progress->addWidget(new ActivitySpinner(PulseColor::PulseInkQuiet, 0.8, m_progress));
    auto* searchingText = new PulseLabel(tr("Searching your history"), m_progress);
    searchingText->setObjectName(QStringLiteral("closingLine"));
    searchingText->setFont(PulseFont::regular14());
    searchingText->setColor(PulseColor::PulseInkQuiet);
    progress->addWidget(searchingText, 1);
    m_progress->hide();

    m_empty = new PulseLabel(tr("No matches yet. Try AI search."), this);
    m_empty->setFont(PulseFont::regular14());
    m_empty->setColor(PulseColor::PulseInkQuiet);
    m_empty->setMinimumHeight(40);
    m_empty->hide();

    // The signal reports later changes only, so the first filling is done by a direct call.
    connect(m_model, &ManualAddSheetModel::resultsChanged, this, &ManualAddResultList::apply);
    apply();
}

// Returns the label for a title and makes it on first use. The title's text is the key, so two
// sections of one list need different titles or they would share one label.
QWidget* ManualAddResultList::sectionTitle(const QString& title) {
    // A reference to the map's slot: an unknown title inserts a null pointer, and the assignment
    // below fills it in place.
    QWidget*& label = m_titles[title];
    if (!label) {
        auto* text = new PulseLabel(title, this);
        QFont font = monoBold(10);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        text->setFont(font);
        text->setColor(PulseColor::PulseInkQuiet);
        text->setContentsMargins(0, 8, 0, 4);
        text->setAccessibleName(QString()); // hidden from assistive technology
        text->setObjectName(QStringLiteral("sectionTitle"));
        label = text;
    }
    return label;
}

// Works in three passes: find or make the widget for each row, lay them out again if their order
// changed, then hide or drop what the list no longer names. It can be called at any time, and an
// unchanged list costs one comparison.
void ManualAddResultList::apply() {
    const ManualAddSheetModel::ResultList list = m_model->resultList();
    // The count is zero only before the first run. Without that test an empty first list would
    // equal the default m_shown, and the closing lines would never enter the layout.
    if (list == m_shown && m_layout->count() > 0)
        return;
    m_shown = list;

    QList<QWidget*> order;
    // Serves as a stamp for the add rows. In run 7 each listed row is marked 7, so a row still
    // marked 6 was in the previous list and is not in this one.
    ++m_applyCount;
    QSet<QString> usedSelected;
    QSet<QString> usedTitles;
    for (const ManualAddSheetModel::Section& section : list.sections) {
        QWidget* title = sectionTitle(section.title);
        usedTitles.insert(section.title);
        order.append(title);
        for (const ManualAddSheetModel::Row& row : section.rows) {
            if (row.kind == ManualAddSheetModel::RowKind::selected) {
                // The reference points into the hash and holds only until the next insertion, so
                // it must not be kept beyond this row.
                QWidget*& widget = m_selectedRows[row.foodId];
                if (!widget) {
                    widget = new SelectedRow(m_model, row.foodId, row.name, this);
                    ++m_rowsMade;
                }
                static_cast<SelectedRow*>(widget)->setAmount(row.amount);
                usedSelected.insert(row.foodId);
                order.append(widget);
            } else {
                AddRowEntry& entry = m_addRows[row.foodId];
                entry.shownIn = m_applyCount;
                QWidget*& widget = entry.widget;
                if (!widget) {
                    auto* button = new AddRowButton(row.foodId, row.name, this);
                    QPointer<ManualAddSheetModel> guarded = m_model;
                    // The button is the sender and so exists while this runs; only the model needs
                    // a check.
                    connect(button, &QAbstractButton::clicked, this, [guarded, button] {
                        if (guarded)
                            guarded->toggleSelection(button->foodId(), button->text());
                    });
                    widget = button;
                    ++m_rowsMade;
                }
                order.append(widget);
            }
        }
    }
    // Both closing lines are always part of the order, even when hidden. Two titles with three
    // rows make 7 items, and a change of the closing line alone causes no new layout.
    order.append(m_progress);
    order.append(m_empty);

    // Lay out again only when the order of the shown widgets changed; the
    // widgets themselves are kept.
    bool sameOrder = m_layout->count() == order.size();
    // The counts were compared first, so itemAt() is not asked for an index beyond the end.
    for (int i = 0; sameOrder && i < order.size(); ++i)
        sameOrder = m_layout->itemAt(i)->widget() == order.at(i);
    if (!sameOrder) {
        // This deletes the layout's items and not the widgets, which stay children of the list.
        // Rows not added again below remain alive outside the layout.
        while (QLayoutItem* item = m_layout->takeAt(0))
            delete item;
        for (QWidget* widget : order)
            m_layout->addWidget(widget);
    }
    m_progress->setVisible(list.closing == ManualAddSheetModel::ClosingLine::searching);
    m_empty->setVisible(list.closing == ManualAddSheetModel::ClosingLine::noMatches);

    // Add rows that left the list are hidden and kept for when they come
    // back (a few hundred at most: the remembered foods and one history
    // answer); a selected row that left goes, so that selecting the food
    // again starts with an empty gram field.
    for (auto it = m_addRows.begin(); it != m_addRows.end();) {
        QWidget* widget = it.value().widget;
        const bool used = it.value().shownIn == m_applyCount;
        // Only unlisted rows are dropped, and only while the total is above the limit. With 405
        // kept rows, 30 of them listed, the first 5 unlisted ones met go and 400 stay; hash order
        // decides which.
        if (!used && m_addRows.size() > maxKeptRows) {
            m_layout->removeWidget(widget);
            widget->hide();
            widget->deleteLater();
            // erase() returns the next entry, so the loop must skip its own step here.
            it = m_addRows.erase(it);
            continue;
        }
        // isHidden() gives the row's own state even while the sheet is not on screen, where
        // isVisible() would be false for every row. When it equals used, the state is the wrong
        // one: hidden but listed, or shown but unlisted.
        if (widget->isHidden() == used)
            widget->setVisible(used);
        ++it;
    }
    for (auto it = m_selectedRows.begin(); it != m_selectedRows.end();) {
        if (usedSelected.contains(it.key())) {
            it.value()->show();
            ++it;
        } else {
            m_layout->removeWidget(it.value());
            // deleteLater() takes effect only back in the event loop, so the row is hidden now to
            // keep it from showing until then.
            it.value()->hide();
            it.value()->deleteLater();
            it = m_selectedRows.erase(it);
        }
    }
    for (auto it = m_titles.begin(); it != m_titles.end(); ++it)
        it.value()->setVisible(usedTitles.contains(it.key()));
}

// Null for a food that never had an add row. A kept row that is hidden at present is returned too.
QWidget* ManualAddResultList::addRow(const QString& foodId) const {
    return m_addRows.value(foodId).widget;
}

// Null unless the food is selected in the list last applied.
QLineEdit* ManualAddResultList::amountField(const QString& foodId) const {
    auto* row = m_selectedRows.value(foodId);
    return row ? static_cast<SelectedRow*>(row)->field() : nullptr;
}

// Read from the stored list and not from the label map, which also holds hidden titles in no fixed
// order.
QStringList ManualAddResultList::sectionTitles() const {
    QStringList titles;
    for (const auto& section : m_shown.sections)
        titles.append(section.title);
    return titles;
}

// Derived from the stored list, not from the labels. The two texts repeat those in the constructor
// and must be changed together with them.
QString ManualAddResultList::closingText() const {
    switch (m_shown.closing) {
    case ManualAddSheetModel::ClosingLine::searching:
        return tr("Searching your history");
    case ManualAddSheetModel::ClosingLine::noMatches:
        return tr("No matches yet. Try AI search.");
    case ManualAddSheetModel::ClosingLine::none:
        break;
    }
    return {};
}
