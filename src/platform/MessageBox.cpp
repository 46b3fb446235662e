#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace hoardlin {

MessageAnswer QtMessageBoxService::show(const QString &text, int style, const QString &title)
{
    // The box stands over the active window, but never over a splash, which
    // goes on its own time and would take the box with it.
    QWidget *over = QApplication::activeWindow();
    if (over && over->windowType() == Qt::SplashScreen)
        over = nullptr;
    // Made on the heap and watched: a window closed from code while the box
    // waits takes its boxes with it, and the answer is then Cancel.
    const QPointer<QMessageBox> box = new QMessageBox(
        style == kStyleInformation ? QMessageBox::Information : QMessageBox::Warning, title, text, QMessageBox::Ok, over);
    MessageAnswer answer = MessageAnswer::Cancel;
    if (style == kStyleExclamationYesNoCancel) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Cancel);
        const int pressed = box->exec();
        if (box && pressed == QMessageBox::Yes)
            answer = MessageAnswer::Yes;
        else if (box && pressed == QMessageBox::No)
            answer = MessageAnswer::No;
    } else {
        if (style == kStyleExclamationOkCancel)
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        if (box->exec() == QMessageBox::Ok && box)
            answer = MessageAnswer::Ok;
    }
    delete box.data();
    return answer;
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
