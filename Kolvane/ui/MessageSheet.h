#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

class QDialog;
class QLineEdit;

// A short message shown as a sheet inside the window: an alert. A title, its
// text wrapped to the sheet's width, an optional text field (a name, an
// amount), and its buttons. Any button asks for the sheet to close; which one
// it was (or none, when the sheet went by Escape or a click on the scrim) is
// what `finished` tells. Return runs the primary button, or, where an alert
// only confirms a destructive step, "Cancel": Return never destroys anything.
class MessageSheet : public QWidget {
    Q_OBJECT

public:
    enum class Role {
        primary,     // the accepting action, filled; Return runs it
        secondary,   // another choice, plain
        destructive, // in red
        cancel       // leaves without a change
    };
    struct Button {
        QString text;
        Role role = Role::primary;
    };

    // The message with "OK" alone.
    MessageSheet(const QString& title, const QString& text, QWidget* parent = nullptr);
    // The message with `buttons`, in the order given (a cancel button is
    // placed first, as on the desktop's own alerts).
    MessageSheet(const QString& title, const QString& text, const QList<Button>& buttons,
                 QWidget* parent = nullptr);

    // Adds a text field between the message and the buttons, holding `value`;
    // it takes the focus as the sheet shows, and Return in it runs the
    // primary button.
    QLineEdit* addField(const QString& placeholder, const QString& value);
    QLineEdit* field() const { return m_field; }

    QString title() const { return m_title; }
    QString text() const { return m_text; }
    QList<QAbstractButton*> buttons() const { return m_buttons; }
    // The button whose text is `text`, or nullptr.
    QAbstractButton* button(const QString& text) const;
    // The index of the button that answered, or -1 while none has.
    int answer() const { return m_answer; }

    // Presents `sheet` as an alert over the sheet or window `presenter` is in
    // (in the window's own sheets), and returns its panel. Its buttons close
    // it; its focus starts in the field, or else on the button Return runs.
    static QDialog* present(MessageSheet* sheet, QWidget* presenter, const QString& objectName);

signals:
    // A button was clicked: `index` in the order the buttons were given.
    void clicked(int index);
    void closeRequested();
    // The sheet's panel closed: after the button `index`, or -1 when it was
    // dismissed otherwise.
    void finished(int index);

private:
    QString m_title;
    QString m_text;
    QList<QAbstractButton*> m_buttons;
    QLineEdit* m_field = nullptr;
    QAbstractButton* m_returnButton = nullptr;
    class QVBoxLayout* m_column = nullptr;
    int m_fieldIndex = 0;
    int m_answer = -1;
};
