/*
 * Test doubles for page actions: a window host that records reloads, and a fixture that makes a
 * fresh data folder and installs the message box, print, save dialog and sound doubles plus that
 * host as the program's services. Members are built before the constructor body runs, so the
 * installed pointers are valid. The destructor clears every service before the members are
 * destroyed, so none is left pointing at a destroyed double.
 */
#pragma once

#include <memory>

#include <QList>
#include <QPair>

#include "TestSupport.h"
#include "pages/WindowHost.h"
#include "platform/MessageBox.h"
#include "platform/Printing.h"
#include "platform/SaveDialog.h"
#include "platform/SoundPlayer.h"

namespace hoardlin::test {

// Records the window reloads that the restores ask for.
class RecordingWindowHost : public WindowHost {
public:
    // Each request is appended with its window kind and front tab, in call order, for tests to
    // compare.
    void reloadPlatformWindow(WindowKind kind, int tabInFront) override { platformReloads.append({kind, tabInFront}); }
    void reloadConsolesAndAmiibo() override { ++consoleAndAmiiboReloads; }
    // Always reports no unsaved texts, so a reload is never held back by lost text.
    QStringList unsavedTextsLostByReload(WindowKind) const override { return {}; }

    QList<QPair<WindowKind, int>> platformReloads;
    int consoleAndAmiiboReloads = 0;
};

// A fresh data folder and fresh doubles for every test function, installed
// as the program's services.
struct ActionFixture {
    ActionFixture()
    {
        home.makeDataFolder();
        setMessageBox(&messages);
        setPrintService(&printer);
        setSaveDialog(&saveDialogs);
        setSoundPlayer(&sounds);
        setWindowHost(&host);
    }
    ~ActionFixture()
    {
        setMessageBox(nullptr);
        setPrintService(nullptr);
        setSaveDialog(nullptr);
        setSoundPlayer(nullptr);
        setWindowHost(nullptr);
    }
    // The name is appended straight to the data folder path, with no separator added.
    QString path(const QString &name) const { return home.dataFolder() + name; }
    bool write(const QString &name, const QByteArray &bytes) const { return writeBytes(path(name), bytes); }
    QByteArray read(const QString &name) const { return readBytes(path(name)); }
    bool exists(const QString &name) const { return QFile::exists(path(name)); }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto &box : messages.shown)
            texts << box.text;
        return texts;
    }

    TempDataHome home;
    ScriptedMessageBoxService messages;
    ScriptedPrintService printer;
    ScriptedSaveDialogService saveDialogs;
    RecordingSoundPlayer sounds;
    RecordingWindowHost host;
};

} // namespace hoardlin::test
