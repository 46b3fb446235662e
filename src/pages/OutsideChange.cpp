#include "pages/OutsideChange.h"

#include "platform/AppInfo.h"
#include "platform/MessageBox.h"

namespace hoardlin {

namespace {

// Asks whether to save over a file; No shows it.
bool askToSaveOver(const QString &text, const std::function<void()> &showFile)
{
    const MessageAnswer answer = messageBox().show(text, kStyleExclamationYesNoCancel, kAppTitle);
    if (answer == MessageAnswer::No)
        showFile();
    return answer == MessageAnswer::Yes;
}

} // namespace

bool askBeforeSaveOver(const QString &fileName, SaveOver why, const Asked &, const std::function<void()> &showFile)
{
    if (why == SaveOver::ReadableAgain)
        return askToSaveOver(
            QStringLiteral("%1 could not be read when it was to be shown here, so what is shown here is not the "
                           "file: it may be text typed since. The file can be read now.\n\n"
                           "Yes: save what is shown here over it (what the file holds now is lost).\n"
                           "No: show the file as it is now (what is shown here is lost).\n"
                           "Cancel: change nothing; what is shown here stays.")
                .arg(fileName),
            showFile);
    return askToSaveOver(
        QStringLiteral("%1 has been changed by another program since it was shown here.\n\n"
                       "Yes: save what is shown here over it (the other program's changes are lost).\n"
                       "No: show the file as it is now (the changes made here are lost).\n"
                       "Cancel: change nothing.")
            .arg(fileName),
        showFile);
}

AddOverTypedText askBeforeAddOverTypedText(const QString &fileName, const QString &newEntry, TypedText why,
                                           const Asked &)
{
    QString text;
    switch (why) {
    case TypedText::NotSaved:
        text = QStringLiteral("What is shown here holds changes that are not saved in %1.\n\n"
                              "Yes: save what is shown here, with %2, to %1.\n"
                              "No: add %2 to the file as it is (the changes made here are lost).\n"
                              "Cancel: change nothing; what is shown here stays, and nothing is added.");
        break;
    case TypedText::NotSavedFileChanged:
        text = QStringLiteral("What is shown here holds changes that are not saved, and %1 has been changed by "
                              "another program since it was shown here.\n\n"
                              "Yes: save what is shown here, with %2, over it (the other program's "
                              "changes are lost).\n"
                              "No: add %2 to the file as it is now (the changes made here are lost).\n"
                              "Cancel: change nothing; what is shown here stays, and nothing is added.");
        break;
    case TypedText::TypedWhileUnreadable:
        text = QStringLiteral("%1 could not be read when it was to be shown here, so what is shown here is not the "
                              "file: it may be text typed since. The file can be read now.\n\n"
                              "Yes: save what is shown here, with %2, over it (what the file holds now "
                              "is lost).\n"
                              "No: add %2 to the file as it is now (what is shown here is lost).\n"
                              "Cancel: change nothing; what is shown here stays, and nothing is added.");
        break;
    }
    switch (messageBox().show(text.arg(fileName, newEntry), kStyleExclamationYesNoCancel, kAppTitle)) {
    case MessageAnswer::Yes:
        return AddOverTypedText::SaveWithIt;
    case MessageAnswer::No:
        return AddOverTypedText::DropIt;
    default:
        return AddOverTypedText::Nothing;
    }
}

bool showFileOverTypedText(const QString &fileName)
{
    return messageBox().show(QStringLiteral("What is shown here holds changes that are not saved in %1.\n\n"
                                            "OK: show the file as it is now (the changes made here are lost).\n"
                                            "Cancel: keep what is shown here; it is still not saved.")
                                 .arg(fileName),
                             kStyleExclamationOkCancelDefaultCancel, kAppTitle) == MessageAnswer::Ok;
}

} // namespace hoardlin
