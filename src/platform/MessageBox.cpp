#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace hoardlin {

MessageAnswer QtMessageBoxService::show(const QString &text, int style, const QString &title)
{
    QMessageBox box(style == kStyleInformation ? QMessageBox::Information : QMessageBox::Warning,
                    title, text, QMessageBox::Ok, QApplication::activeWindow());
    if (style == kStyleExclamationOkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    } else if (style == kStyleExclamationYesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        default:
            return MessageAnswer::Cancel;
        }
    }
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

MessageAnswer ScriptedMessageBoxService::show(const QString &text, int style, const QString &title)
{
    shown.append({text, style, title});
    if (answers.isEmpty())
        return MessageAnswer::Ok;
    return answers.takeFirst();
}

namespace {
MessageBoxService *&current()
{
    static MessageBoxService *service = nullptr;
    return service;
}
} // namespace

MessageBoxService &messageBox()
{
    static QtMessageBoxService qtService;
    MessageBoxService *s = current();
    return s ? *s : qtService;
}

void setMessageBox(MessageBoxService *service)
{
    current() = service;
}

} // namespace hoardlin
