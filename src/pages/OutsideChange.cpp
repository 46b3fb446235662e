/*
 * Builds the Yes/No/Cancel questions asked before a save or an add would write over a file that
 * another program changed, or that could not be read when the view was filled, and then acts on
 * the answer. Each question is built in the same order: the repeat text from ChangedAgainText, the
 * reason, the lines a Yes would drop, then one line for each answer. Once `asked.again` reaches
 * kKeepsChanging, the No answer no longer just shows the file. It first sets aside what is shown
 * through the caller's SetAside, so typed text survives repeated outside writes. Callers get back
 * only whether to go on, and any reload runs through their showFile.
 */
#include "pages/OutsideChange.h"

#include "collection/LinesLacking.h"
#include "platform/AppInfo.h"
#include "platform/MessageBox.h"

namespace hoardlin {

namespace {

// Passed to the lacking and built-over texts as the name for the view's side of the comparison.
const QString kShownHere = QStringLiteral("what is shown here");

// What a Yes would drop of the file as it stands, where it can be read.
QString lacking(const QString &fileName, const Asked &asked)
{
    // Lines are listed only where the file as it stands was read as text; otherwise this part of
    // the question is an empty string and is simply left out.
    return asked.list.text ? LinesLackingText(fileName, asked.lacking, kShownHere) : QString();
}

// What another program dropped by building on a save's new version in the
// moment it stood in the file's place: no answer keeps it.
QString builtOver(const QString &fileName, const Asked &asked)
{
    // Used only in the changed-by-another-program question, and with no guard, unlike lacking.
    return LinesBuiltOverText(fileName, asked.builtOver, kShownHere);
}

bool keepsChanging(const Asked &asked)
{
    // This is the switch between the two kinds of No: below the threshold, No drops what is shown;
    // at or above it, No sets it aside first.
    return asked.again >= kKeepsChanging;
}

// The answer that shows the file while another program keeps changing it:
// what is shown is set aside first, and where it cannot be, it stays.
bool showFileSettingAside(const SetAside &setAside, const std::function<void()> &showFile)
{
    QString reason;
    // Set aside before showFile on purpose: showing the file replaces the view's text, so a failed
    // set-aside must stop the reload rather than lose that text.
    if (!setAside(&reason)) {
        messageBox().show(QStringLiteral("What is shown here could not be kept aside, so it stays as it is and the "
                                         "file is not shown:\n%1")
                              .arg(reason),
                          kStyleExclamation, kAppTitle);
        return false;
    }
    showFile();
    return true;
}

// Appended to the No line wherever keepsChanging holds, in both questions.
const QString kSetAside = QStringLiteral("what is shown here is kept aside, and the next start offers it back");

} // namespace

bool askBeforeSaveOver(const QString &fileName, SaveOver why, const Asked &asked, const std::function<void()> &showFile,
                       const SetAside &setAside)
{
    QString text = ChangedAgainText(fileName, asked.again);
    // ReadableAgain means the view may hold typed text rather than the file, so Yes warns that the
    // file's current content is lost rather than another program's changes.
    if (why == SaveOver::ReadableAgain)
        text += QStringLiteral("%1 could not be read when it was to be shown here, so what is shown here is not the "
                               "file: it may be text typed since. The file can be read now.\n\n")
                    .arg(fileName) +
            lacking(fileName, asked) +
            QStringLiteral("Yes: save what is shown here over it (what the file holds now is lost).\n");
    else
        text += QStringLiteral("%1 has been changed by another program since it was shown here.\n\n").arg(fileName) +
            lacking(fileName, asked) + builtOver(fileName, asked) +
            QStringLiteral("Yes: save what is shown here over it (the other program's changes are lost).\n");
    // There are three No lines: the set-aside wording when the file keeps changing, otherwise
    // wording matched to the reason.
    if (keepsChanging(asked))
        text += QStringLiteral("No: show the file as it is now; %1.\n").arg(kSetAside);
    else if (why == SaveOver::ReadableAgain)
        text += QStringLiteral("No: show the file as it is now (what is shown here is lost).\n");
    else
        text += QStringLiteral("No: show the file as it is now (the changes made here are lost).\n");
    text += why == SaveOver::ReadableAgain ? QStringLiteral("Cancel: change nothing; what is shown here stays.")
                                           : QStringLiteral("Cancel: change nothing.");
    // Only Yes lets the save go on. No, Cancel and closing the box all return false, and only No
    // touches the view.
    const MessageAnswer answer = messageBox().show(text, kStyleExclamationYesNoCancel, kAppTitle);
    if (answer == MessageAnswer::No) {
        if (keepsChanging(asked))
            showFileSettingAside(setAside, showFile);
        else
            showFile();
    }
    return answer == MessageAnswer::Yes;
}

AddOverTypedText askBeforeAddOverTypedText(const QString &fileName, const QString &newEntry, TypedText why,
                                           const Asked &asked, const std::function<void()> &showFile,
                                           const SetAside &setAside)
{
    QString text;
    QString yes;
    QString no;
    switch (why) {
    // In these templates %1 is the file name and %2 is the new entry. `text` only ever holds %1,
    // so the single arg below fills it.
    case TypedText::NotSaved:
        text = QStringLiteral("What is shown here holds changes that are not saved in %1.\n\n");
        yes = QStringLiteral("Yes: save what is shown here, with %2, to %1.\n");
        no = QStringLiteral("No: add %2 to the file as it is (the changes made here are lost).\n");
        break;
    case TypedText::NotSavedFileChanged:
        text = QStringLiteral("What is shown here holds changes that are not saved, and %1 has been changed by "
                              "another program since it was shown here.\n\n");
        yes = QStringLiteral("Yes: save what is shown here, with %2, over it (the other program's changes are "
                             "lost).\n");
        no = QStringLiteral("No: add %2 to the file as it is now (the changes made here are lost).\n");
        break;
    case TypedText::TypedWhileUnreadable:
        text = QStringLiteral("%1 could not be read when it was to be shown here, so what is shown here is not the "
                              "file: it may be text typed since. The file can be read now.\n\n");
        yes = QStringLiteral("Yes: save what is shown here, with %2, over it (what the file holds now is lost).\n");
        no = QStringLiteral("No: add %2 to the file as it is now (what is shown here is lost).\n");
        break;
    }
    // This overrides the No line for all three reasons, so no TypedText case can drop typed text
    // while the file keeps changing.
    if (keepsChanging(asked))
        no = QStringLiteral("No: show the file as it is now, without %2; ") + kSetAside + QStringLiteral(".\n");
    // The yes and no lines are filled by literal replacement rather than arg. This puts newEntry
    // at every %2 and fileName at every %1, and the NotSaved Yes line carries both.
    const QString question = ChangedAgainText(fileName, asked.again) + text.arg(fileName) +
        lacking(fileName, asked) +
        QString(yes + no).replace(QLatin1String("%2"), newEntry).replace(QLatin1String("%1"), fileName) +
        QStringLiteral("Cancel: change nothing; what is shown here stays, and nothing is added.");
    switch (messageBox().show(question, kStyleExclamationYesNoCancel, kAppTitle)) {
    case MessageAnswer::Yes:
        return AddOverTypedText::SaveWithIt;
    // When the file keeps changing, No becomes a reload with the typed text set aside. It returns
    // Nothing, so the caller adds nothing even though the user did not pick Cancel.
    case MessageAnswer::No:
        if (!keepsChanging(asked))
            return AddOverTypedText::DropIt;
        showFileSettingAside(setAside, showFile);
        return AddOverTypedText::Nothing;
    default:
        return AddOverTypedText::Nothing;
    }
}

bool showFileOverTypedText(const QString &fileName)
{
    // True only for OK. Cancel or closing the box leaves the typed text in place.
    return messageBox().show(QStringLiteral("What is shown here holds changes that are not saved in %1.\n\n"
                                            "OK: show the file as it is now (the changes made here are lost).\n"
                                            "Cancel: keep what is shown here; it is still not saved.")
                                 .arg(fileName),
                             kStyleExclamationOkCancelDefaultCancel, kAppTitle) == MessageAnswer::Ok;
}

} // namespace hoardlin
