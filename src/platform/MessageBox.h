#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace hoardlin {

// Message-box styles by their run-time numbers.
enum MessageStyle : int {
    kStyleExclamation = 48,        // exclamation icon, OK
    kStyleExclamationOkCancel = 49, // exclamation icon, OK and Cancel
    kStyleExclamationYesNoCancel = 51, // exclamation icon, Yes, No and Cancel
    // Exclamation icon, Yes, Keep Both, No and Cancel: a question about two
    // versions of a list that may also keep the lines of both.
    kStyleExclamationYesKeepBothNoCancel = 55,
    kStyleInformation = 64,        // information icon, OK
    // Added to a style: the second button is the default one, the button
    // Enter presses. A question whose OK deletes or replaces lists or
    // backups has Cancel as its default.
    kSecondButtonDefault = 256,
    kStyleExclamationOkCancelDefaultCancel = kStyleExclamationOkCancel | kSecondButtonDefault,
};

enum class MessageAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7, KeepBoth = 8 };

// A modal message box: text, style, title; answers with the button pressed
// (Cancel when the box is closed without one). A key held down answers
// nothing: the box takes no repeat of Return, Enter or Space, marked or not
// (see KeyPresses.h), so the press that opened it cannot also answer it.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MessageAnswer show(const QString &text, int style, const QString &title) = 0;
};

// The real one, on QMessageBox. It stands wholly on the screen: each line of
// its text shows whole, wrapped, where the screen holds it so, and a longer
// one is cut to what the screen holds, ending in "…"; a text taller than the
// screen scrolls inside the box.
class QtMessageBoxService : public MessageBoxService {
public:
    MessageAnswer show(const QString &text, int style, const QString &title) override;
};

// A double for tests: records every box and answers from a queue (OK when the
// queue is empty).
class ScriptedMessageBoxService : public MessageBoxService {
public:
    struct Shown {
        QString text;
        int style = 0;
        QString title;
    };
    MessageAnswer show(const QString &text, int style, const QString &title) override;

    QList<MessageAnswer> answers;
    QList<Shown> shown;
};

// The box the program uses; the Qt one unless a test set another. The service
// is not owned.
MessageBoxService &messageBox();
void setMessageBox(MessageBoxService *service);

} // namespace hoardlin
