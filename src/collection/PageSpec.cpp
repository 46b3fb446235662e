#include "collection/PageSpec.h"

#include <algorithm>

namespace hoardlin {
namespace {

const std::array<QString, 3> kCartWords = {"Cart Only", "Cart & Manual", "Cart & Box"};
const std::array<QString, 3> kDiscWords = {"Disc Only", "Disc & Manual", "Disc & Case"};
const std::array<QString, 3> kSwitchWords = {"Cart Only", "Cart & Manual", "Cart & Case"};
const std::array<QString, 3> kGameWords = {"Game Only", "Game & Manual", "Game & Box"};

QList<PageSpec> buildSpecs()
{
    using W = WindowKind;
    using S = SelectHelpText;
    using C = CustomEditHelpText;
    return {
        {.code = "NES", .window = W::Consoles, .tab = 1, .tabCaption = "NES", .name = "NES", .windowOrder = 1,
         .selectArea = "SSTTab3", .combo = "Combo1", .info = "Text1(0)", .selectHelp = "Text5",
         .labelPicture = "CartDiscImage(0)", .addButton = "Command1",
         .boxes = {"Check1", "Check2", "Check3", "Check4", "CheckNewnes"},
         .pageWords = kCartWords, .manualColour = kConditionBlue, .sealedColour = kConditionOrange,
         .thirdLabelLine = "Cart + Box", .comboText = "\u2022 ", .comboWorkInProgress = false,
         .selectHelpText = S::Nes,
         .editArea = "SSTTab0(0)", .customEditHelp = "txtCusEdit(1)", .createBackup = "Command3",
         .restoreBackup = "chkRestoreNES", .customEditHelpText = C::Plain,
         .listArea = "SSTab5", .view = "RichTextBox1", .countBox = "Text15", .saveList = "Command2",
         .notesBox = "NESstuffText", .saveNotes = "Command2save", .funFactsPicture = "Funlogo(0)",
         .storedCountText = "",
         .print = "Command17", .saveTo = "Command18", .pictureBox = "PicBoxNES", .logo = "logo(0)",
         .feedbackBar = "ProgressBar1", .hiddenList = "ListNES", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total NES Games ", .addCountText = "Total NES Games ",
         .saveCountText = "Total NES Games "},
        {.code = "SNES", .window = W::Consoles, .tab = 2, .tabCaption = "SNES", .name = "SNES", .windowOrder = 2,
         .selectArea = "SSTTabNES", .combo = "Combo3", .info = "Text2", .selectHelp = "txtSelect(0)",
         .labelPicture = "CartDiscImage(1)", .addButton = "Command5",
         .boxes = {"Check5", "Check6", "Check7", "Check8", "chkNewSnes"},
         .pageWords = kCartWords, .manualColour = kConditionDarkerBlue, .sealedColour = kConditionOrange,
         .thirdLabelLine = "Cart + Box", .comboText = "\u2022 ", .comboWorkInProgress = false,
         .selectHelpText = S::Consoles,
         .editArea = "SSTTabEditSNES", .customEditHelp = "txtCusEdit(0)", .createBackup = "Command7",
         .restoreBackup = "chkRestoreSNES", .customEditHelpText = C::Plain,
         .listArea = "SSTab4", .view = "RichTextBox2", .countBox = "Text16", .saveList = "Command6",
         .notesBox = "SNESstuffText", .saveNotes = "Command6save", .funFactsPicture = "Funlogo(1)",
         .storedCountText = "",
         .print = "cmdPrintSNES", .saveTo = "cmdSaveSNES", .pictureBox = "PicBoxSNES", .logo = "logo(1)",
         .feedbackBar = "ProgressBar2", .hiddenList = "ListSNES", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total SNES Games ", .addCountText = "Total SNES Games ",
         .saveCountText = "Total SNES Games "},
        {.code = "N64", .window = W::Consoles, .tab = 3, .tabCaption = "N64", .name = "N64", .windowOrder = 3,
         .selectArea = "SSTTabSelectN64", .combo = "Combo5", .info = "Text13", .selectHelp = "txtSelect(1)",
         .labelPicture = "CartDiscImage(2)", .addButton = "Command9",
         .boxes = {"Check9", "Check10", "Check11", "Check12", "chkNewN64"},
         .pageWords = kCartWords, .manualColour = kConditionDarkerBlue, .sealedColour = kConditionLighterOrange,
         .thirdLabelLine = "Cart + Box", .comboText = "\u2022 ", .comboWorkInProgress = false,
         .selectHelpText = S::Consoles,
         .editArea = "SSTTabEditN64", .customEditHelp = "txtCusEdit(2)", .createBackup = "Command11",
         .restoreBackup = "chkRestoreN64", .customEditHelpText = C::Plain,
         .listArea = "SSTab3", .view = "RichTextBox3", .countBox = "Text17", .saveList = "Command10",
         .notesBox = "N64stuffText", .saveNotes = "Command10save", .funFactsPicture = "Funlogo(2)",
         .storedCountText = "",
         .print = "cmdPrintN64", .saveTo = "cmdSaveN64", .pictureBox = "PicBoxN64", .logo = "logo(2)",
         .feedbackBar = "ProgressBar3", .hiddenList = "ListN64", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total N64 Games ", .addCountText = "Total N64 Games ",
         .saveCountText = "Total N64 Games "},
        {.code = "NGC", .window = W::Consoles, .tab = 4, .tabCaption = "Gamecube", .name = "GameCube", .windowOrder = 4,
         .selectArea = "SSTTabSelectNGC", .combo = "Combo6", .info = "Text3", .selectHelp = "txtSelect(2)",
         .labelPicture = "CartDiscImage(3)", .addButton = "Command19",
         .boxes = {"Check13", "Check14", "Check15", "Check16", "chkNewNGC"},
         .pageWords = kDiscWords, .manualColour = kConditionDarkerBlue, .sealedColour = kConditionOrange,
         .thirdLabelLine = "Disc + Case", .comboText = "\u2022 ", .comboWorkInProgress = false,
         .selectHelpText = S::Consoles,
         .editArea = "SSTTabEditNGC", .customEditHelp = "txtCusEdit(3)", .createBackup = "Command21",
         .restoreBackup = "chkRestoreNGC", .customEditHelpText = C::Plain,
         .listArea = "SSTab2", .view = "RichTextBox4", .countBox = "Text6", .saveList = "Command20",
         .notesBox = "NGCstuffText", .saveNotes = "Command20save", .funFactsPicture = "Funlogo(3)",
         .storedCountText = "",
         .print = "cmdPrintNGC", .saveTo = "cmdSaveNGC", .pictureBox = "PicBoxNGC", .logo = "logo(3)",
         .feedbackBar = "ProgressBar4", .hiddenList = "ListNGC", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total NGC Games ", .addCountText = "Total NGC Games ",
         .saveCountText = "Total NGC Games "},
        {.code = "Wii", .window = W::Consoles, .tab = 5, .tabCaption = "Wii ", .name = "Wii", .windowOrder = 5,
         .selectArea = "SSTTabSelectWii", .combo = "Combo7", .info = "Text22", .selectHelp = "txtSelect(3)",
         .labelPicture = "CartDiscImage(4)", .addButton = "Command23",
         .boxes = {"Check17", "Check18", "Check19", "Check20", "chkNewWii"},
         .pageWords = kDiscWords, .manualColour = kConditionDarkerBlue, .sealedColour = kConditionLighterOrange,
         .thirdLabelLine = "Disc + Case", .comboText = "\u2022 ", .comboWorkInProgress = false,
         .selectHelpText = S::Consoles,
         .editArea = "SSTTabEditWii", .customEditHelp = "txtCusEdit(4)", .createBackup = "Command25",
         .restoreBackup = "chkRestoreWii", .customEditHelpText = C::Plain,
         .listArea = "SSTab6", .view = "RichTextBox5", .countBox = "Text19", .saveList = "Command24",
         .notesBox = "WiistuffText", .saveNotes = "Command24save", .funFactsPicture = "Funlogo(4)",
         .storedCountText = "",
         .print = "cmdPrintWii", .saveTo = "cmdSaveWii", .pictureBox = "PicBoxWii", .logo = "logo(4)",
         .feedbackBar = "ProgressBar5", .hiddenList = "ListWii", .feedbackBarTopTwips = 7060,
         .loadCountText = "Total Wii Games ", .addCountText = "Total Wii Games ",
         .saveCountText = "Total Wii Games "},
        {.code = "Wiiu", .window = W::Consoles, .tab = 6, .tabCaption = "Wii U ", .name = "Wii U", .windowOrder = 6,
         .selectArea = "SSTTabSelectWiiu", .combo = "Combo8", .info = "Text25", .selectHelp = "txtSelect(4)",
         .labelPicture = "CartDiscImage(5)", .addButton = "Command27",
         .boxes = {"Check21", "Check22", "Check23", "Check24", "chkNewWiiu"},
         .pageWords = kDiscWords, .manualColour = kConditionDarkerBlue, .sealedColour = kConditionLighterOrange,
         .thirdLabelLine = "Disc + Case", .comboText = "\u2022 ", .comboWorkInProgress = true,
         .selectHelpText = S::Consoles,
         .editArea = "SSTTabEditWiiu", .customEditHelp = "txtCusEdit(5)", .createBackup = "Command29",
         .restoreBackup = "chkRestoreWiiu", .customEditHelpText = C::WithAmiibo,
         .listArea = "SSTab7", .view = "RichTextBox6", .countBox = "Text28", .saveList = "cmdWiiuSave",
         .notesBox = "WiiustuffText", .saveNotes = "cmdWiiuSave2", .funFactsPicture = "Funlogo(5)",
         .storedCountText = "Total Wii U Games",
         .print = "Command31", .saveTo = "Command32", .pictureBox = "PicBoxWiiu", .logo = "logo(5)",
         .feedbackBar = "ProgressBar6", .hiddenList = "ListWiiu", .feedbackBarTopTwips = 7060,
         .loadCountText = "Total Wii U Games ", .addCountText = "Total Wiiu Games ",
         .saveCountText = "Total Wii U Games "},
        {.code = "SW", .window = W::Consoles, .tab = 7, .tabCaption = "Switch", .name = "Switch", .windowOrder = 7,
         .selectArea = "SSTSelectYourSW", .combo = "ComboSW", .info = "TextSW", .selectHelp = "txtSelect(5)",
         .labelPicture = "CartDiscImage(6)", .addButton = "cmdAddToSW",
         .boxes = {"chkCheckSW2", "chkCheckSW3", "chkCheckSW4", "chkCheckSW5", "chkCheckSW6"},
         .pageWords = kSwitchWords, .manualColour = kConditionDarkerBlue,
         .sealedColour = kConditionLighterOrange,
         .thirdLabelLine = "Cart + Case", .comboText = "\u2022 ", .comboWorkInProgress = true,
         .selectHelpText = S::Consoles,
         .editArea = "SSTCustomEditSW", .customEditHelp = "txtCusEdit(6)", .createBackup = "cmdCreateBackupSW",
         .restoreBackup = "chkRestoreBackupSW", .customEditHelpText = C::Plain,
         .listArea = "SSTSW", .view = "RichTextBox7", .countBox = "txtTotalSW", .saveList = "cmdSwSave",
         .notesBox = "SwstuffText", .saveNotes = "CommandSwSave", .funFactsPicture = "Funlogo(6)",
         .storedCountText = "Total NS Games",
         .print = "cmdPrintSW", .saveTo = "cmdSaveToSW", .pictureBox = "PicBoxSW", .logo = "logo(6)",
         .feedbackBar = "ProgressBar7", .hiddenList = "ListSW", .feedbackBarTopTwips = 7060,
         .loadCountText = "Total NS Games ", .addCountText = "Total NS Games ",
         .saveCountText = "Total NS Games "},
        {.code = "GB", .window = W::Handhelds, .tab = 1, .tabCaption = "GameBoy", .name = "Game Boy", .windowOrder = 2,
         .selectArea = "SSTTabSelectYour", .combo = "ComboGB", .info = "TextInfo(2)",
         .selectHelp = "txtSelectGame(2)", .labelPicture = "imageCheckBox(0)", .addButton = "cmdAddToGB",
         .boxes = {"CartGB", "ManualGB", "BoxGB", "CompleteGB", "chkNewGB"},
         .pageWords = kCartWords, .manualColour = kConditionBlue, .sealedColour = kConditionOrange,
         .thirdLabelLine = "Cart + Box", .comboText = "\u2022 ", .comboWorkInProgress = false,
         .selectHelpText = S::Handhelds,
         .editArea = "SSTTabCustomEdit(0)", .customEditHelp = "txtCusEdit(1)",
         .createBackup = "cmdCreateBackupGB", .restoreBackup = "chkRestoreGB", .customEditHelpText = C::Plain,
         .listArea = "SSTTabGB", .view = "RichTextBoxGB", .countBox = "txtGameCountGB",
         .saveList = "cmdSaveChangesGB", .notesBox = "GBstuffText2", .saveNotes = "cmdSaveChangesGB2",
         .funFactsPicture = "ImageGBfact", .storedCountText = "",
         .print = "cmdPrintGB", .saveTo = "cmdSaveToGB", .pictureBox = "PicBoxGB", .logo = "ImageLogoGB",
         .feedbackBar = "ProgressBarGB", .hiddenList = "ListGB", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total GB Games ", .addCountText = "Total GB Games ",
         .saveCountText = "Total GB Games "},
        {.code = "GBC", .window = W::Handhelds, .tab = 2, .tabCaption = "GameBoy Color", .name = "Game Boy Color", .windowOrder = 3,
         .selectArea = "SSTSelectGBC", .combo = "ComboGBC", .info = "TextInfo(3)",
         .selectHelp = "txtSelectGame(3)", .labelPicture = "imageCheckBox(1)", .addButton = "cmdAddToGBC",
         .boxes = {"CartGBC", "ManualGBC", "BoxGBC", "CompleteGBC", "chkNewGBC"},
         .pageWords = kCartWords, .manualColour = kConditionBlue, .sealedColour = kConditionOrange,
         .thirdLabelLine = "Cart + Box", .comboText = "\u2022 ", .comboWorkInProgress = false,
         .selectHelpText = S::Handhelds,
         .editArea = "SSTTabCustomEditGBC", .customEditHelp = "txtCusEdit(2)",
         .createBackup = "cmdCreateBackupGBC", .restoreBackup = "chkRestoreGBC", .customEditHelpText = C::Plain,
         .listArea = "SSTTabGBC", .view = "RichTextBoxGBC", .countBox = "txtGameCountGBC",
         .saveList = "cmdSaveChangesGBC", .notesBox = "GBCstuffText2", .saveNotes = "cmdSaveChangesGBC2",
         .funFactsPicture = "ImageGBCfact", .storedCountText = "",
         .print = "cmdPrintGBC", .saveTo = "cmdSaveToGBC", .pictureBox = "PicBoxGBC", .logo = "Imagelogo(2)",
         .feedbackBar = "ProgressBarGBC", .hiddenList = "ListGBC", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total GBC Games ", .addCountText = "Total GBC Games ",
         .saveCountText = "Total GBC Games "},
        {.code = "GBA", .window = W::Handhelds, .tab = 3, .tabCaption = "GameBoy Advance", .name = "Game Boy Advance", .windowOrder = 4,
         .selectArea = "SSTTabGBA", .combo = "ComboGBA", .info = "TextInfo(4)",
         .selectHelp = "txtSelectGame(4)", .labelPicture = "imageCheckBox(2)", .addButton = "cmdAddToGBA",
         .boxes = {"CartGBA", "ManualGBA", "BoxGBA", "CompleteGBA", "chkNewGBA"},
         .pageWords = kCartWords, .manualColour = kConditionBlue, .sealedColour = kConditionOrange,
         .thirdLabelLine = "Cart + Box", .comboText = "\u2022 ", .comboWorkInProgress = false,
         .selectHelpText = S::Handhelds,
         .editArea = "SSTTabCustomEditGBA", .customEditHelp = "txtCusEdit(3)",
         .createBackup = "cmdCreateBackupGBA", .restoreBackup = "chkRestoreGBA", .customEditHelpText = C::Plain,
         .listArea = "SSTTabGBA2", .view = "RichTextBoxGBA", .countBox = "txtGameCountGBA",
         .saveList = "cmdSaveChangesGBA", .notesBox = "GBAstuffText2", .saveNotes = "cmdSaveChangesGBA2",
         .funFactsPicture = "ImageFactGBA", .storedCountText = "",
         .print = "cmdPrintGBA", .saveTo = "cmdSaveToGBA", .pictureBox = "PicBoxGBA", .logo = "Imagelogo(3)",
         .feedbackBar = "ProgressBarGBA", .hiddenList = "ListGBA", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total GBA Games ", .addCountText = "Total GBA Games ",
         .saveCountText = "Total GBA Games "},
        {.code = "DS", .window = W::Handhelds, .tab = 4, .tabCaption = "Dediredo DS", .name = "DS", .windowOrder = 5,
         .selectArea = "SSTTabSelectYourDS", .combo = "ComboDS", .info = "TextInfo(5)",
         .selectHelp = "txtSelectGame(1)", .labelPicture = "imageCheckBox(3)", .addButton = "cmdAddToDS",
         .boxes = {"CartDS", "ManualDS", "BoxDS", "CompleteDS", "chkNewDS"},
         .pageWords = kCartWords, .manualColour = kConditionBlue, .sealedColour = kConditionOrange,
         .thirdLabelLine = "Cart + Case", .comboText = "\u2022 ", .comboWorkInProgress = false,
         .selectHelpText = S::Handhelds,
         .editArea = "SSTTabCusEditDS", .customEditHelp = "txtCusEdit(4)",
         .createBackup = "cmdCreateBackupDS", .restoreBackup = "chkRestoreDS", .customEditHelpText = C::Plain,
         .listArea = "SSTTabDS", .view = "RichTextBoxDS", .countBox = "txtGameCountDS",
         .saveList = "cmdSaveChangesDS", .notesBox = "DSstuffText2", .saveNotes = "cmdSaveChangesDS2",
         .funFactsPicture = "ImageFactDS", .storedCountText = "",
         .print = "cmdPrintDS", .saveTo = "cmdSaveToDS", .pictureBox = "PicBoxDS", .logo = "Imagelogo(4)",
         .feedbackBar = "ProgressBards", .hiddenList = "Listds", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total DS Games ", .addCountText = "Total DS Games ",
         .saveCountText = "Total DS Games "},
        {.code = "3DS", .window = W::Handhelds, .tab = 5, .tabCaption = "Dediredo 3DS", .name = "3DS", .windowOrder = 6,
         .selectArea = "SSTTabSelectGame", .combo = "Combo", .info = "TextInfo(0)",
         .selectHelp = "txtSelectGame(0)", .labelPicture = "imageCheckBox(4)", .addButton = "cmdAddTo",
         .boxes = {"Cart", "Manual", "Box", "Complete", "chkNew"},
         .pageWords = kCartWords, .manualColour = kConditionBlue, .sealedColour = kConditionLighterOrange,
         .thirdLabelLine = "Cart + Case", .comboText = "\u2022 ", .comboWorkInProgress = true,
         .selectHelpText = S::Handhelds,
         .editArea = "SSTTabCusEdit", .customEditHelp = "txtCusEdit(5)",
         .createBackup = "cmdCreateBackup3DS", .restoreBackup = "chkRestore3DS",
         .customEditHelpText = C::WithAmiibo,
         .listArea = "SSTTab3DS", .view = "RichTextBox3DS", .countBox = "txtGameCount3DS",
         .saveList = "cmdSave3ds", .notesBox = "stuffText3DS", .saveNotes = "cmdSave3ds2",
         .funFactsPicture = "ImageFact3DS", .storedCountText = "",
         .print = "cmdPrint3DS", .saveTo = "cmdSaveTo3DS", .pictureBox = "PicBox3DS", .logo = "Imagelogo(5)",
         .feedbackBar = "ProgressBar3ds", .hiddenList = "List1", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total 3DS Games ", .addCountText = "Total 3DS Games ",
         .saveCountText = "Total 3DS Games "},
        {.code = "VB", .window = W::Handhelds, .tab = 6, .tabCaption = "Virtual Boy", .name = "Virtual Boy", .windowOrder = 1,
         .selectArea = "SST2VB", .combo = "ComboVB", .info = "TextInfo(6)",
         .selectHelp = "txtSelectGame(6)", .labelPicture = "imageCheckBox(5)", .addButton = "cmdAddToVB",
         .boxes = {"CartVB", "ManualVB", "BoxVB", "CompleteVB", "chkNewVB"},
         .pageWords = kCartWords, .manualColour = kConditionBlue, .sealedColour = kConditionOrange,
         .thirdLabelLine = "Cart + Box", .comboText = "\u2022", .comboWorkInProgress = false,
         .selectHelpText = S::VirtualBoy,
         .editArea = "SSTCustomEditVB(0)", .customEditHelp = "txtCusEdit(6)",
         .createBackup = "cmdBackupVIR", .restoreBackup = "chkRestoreVB", .customEditHelpText = C::Plain,
         .listArea = "SSTTabVB(0)", .view = "RichTextBoxVB", .countBox = "TextVBcount",
         .saveList = "cmdSaveChangesVB", .notesBox = "VBstuffText2", .saveNotes = "cmdSaveChangesVB2",
         .funFactsPicture = "ImageVB3", .storedCountText = "",
         .print = "cmdPrintVB", .saveTo = "cmdSaveToVB", .pictureBox = "PicBoxVB", .logo = "Imagelogo(6)",
         .feedbackBar = "ProgressBarVB", .hiddenList = "ListVB", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total VB Games ", .addCountText = "Total VB Games ",
         .saveCountText = "Total VB Games "},
        {.code = "GW", .window = W::Handhelds, .tab = 7, .tabCaption = "Game / Watch", .name = "Game & Watch", .windowOrder = 7,
         .selectArea = "SSTTabSelect", .combo = "ComboGW", .info = "TextInfo(1)",
         .selectHelp = "txtSelectGame(5)", .labelPicture = "imageCheckBox(6)", .addButton = "cmdAddGW",
         .boxes = {"GameGW", "ManualGW", "BoxGW", "CompleteGW", "chkNewGW"},
         .pageWords = kGameWords, .manualColour = kConditionBlue, .sealedColour = kConditionLighterOrange,
         .thirdLabelLine = "Game+Box", .comboText = "\u2022 ", .comboWorkInProgress = false,
         .selectHelpText = S::GameAndWatch,
         .editArea = "SSTTabCus", .customEditHelp = "txtCusEdit(0)",
         .createBackup = "cmdCreateGW", .restoreBackup = "chkRestoreGW", .customEditHelpText = C::Plain,
         .listArea = "SSTTabGW", .view = "RichTextBoxGW", .countBox = "TextGWcount",
         .saveList = "chkSaveChangesGW", .notesBox = "stuffTextGW", .saveNotes = "cmdSaveChangesGW2",
         .funFactsPicture = "ImageFactGW", .storedCountText = "",
         .print = "cmdPrintGW", .saveTo = "cmdSaveToGW", .pictureBox = "PicBoxGW", .logo = "Imagelogo(1)",
         .feedbackBar = "ProgressBarGW", .hiddenList = "ListGW", .feedbackBarTopTwips = 7050,
         .loadCountText = "Total GW Games ", .addCountText = "Total GW Games ",
         .saveCountText = "Total GW Games "},
    };
}

} // namespace

QString PageSpec::conditionWord(int box) const
{
    switch (box) {
    case kComplete:
        return QStringLiteral("* Complete *");
    case kSealed:
        return QStringLiteral("* Sealed *");
    default:
        return pageWords.at(box);
    }
}

QColor PageSpec::boxColour(int box) const
{
    switch (box) {
    case kOnly:
        return kConditionRed;
    case kManual:
        return manualColour;
    case kBoxOrCase:
        return kConditionYellow;
    case kComplete:
        return kConditionGreen;
    default:
        return sealedColour;
    }
}

QStringList PageSpec::labelLines() const
{
    if (code == QLatin1String("GW"))
        return {QStringLiteral("Game Only"), QStringLiteral("Game+Manual"), thirdLabelLine,
                QStringLiteral("Complete"), QStringLiteral("Sealed")};
    QString first = pageWords[kOnly];
    QString second = pageWords[kManual];
    second.replace(QLatin1String(" & "), QLatin1String(" + "));
    return {first, second, thirdLabelLine, QStringLiteral("Complete"), QStringLiteral("Sealed")};
}

QStringList PageSpec::viewWords() const
{
    return {pageWords[0], pageWords[1], pageWords[2], QStringLiteral("Complete"), QStringLiteral("|"),
            QStringLiteral("Sealed")};
}

const QList<PageSpec> &pageSpecs()
{
    static const QList<PageSpec> specs = buildSpecs();
    return specs;
}

const PageSpec *pageSpec(const QString &code)
{
    for (const PageSpec &spec : pageSpecs()) {
        if (spec.code == code)
            return &spec;
    }
    return nullptr;
}

QList<const PageSpec *> pagesOf(WindowKind window)
{
    QList<const PageSpec *> result;
    for (const PageSpec &spec : pageSpecs()) {
        if (spec.window == window)
            result.append(&spec);
    }
    return result;
}

QList<const PageSpec *> pagesInWindowOrder(WindowKind window)
{
    QList<const PageSpec *> result = pagesOf(window);
    std::stable_sort(result.begin(), result.end(),
                     [](const PageSpec *a, const PageSpec *b) { return a->windowOrder < b->windowOrder; });
    return result;
}

QStringList requiredDataFiles()
{
    QStringList names;
    for (const PageSpec &spec : pageSpecs())
        names << spec.collectionFile();
    names << QStringLiteral("Amiibo.txt") << QStringLiteral("Amiibo3ds.txt");
    for (const PageSpec &spec : pageSpecs())
        names << spec.notesFile();
    return names;
}

QString spokenConditionWord(const QString &word)
{
    QString spoken = word;
    spoken.remove(QLatin1Char('*'));
    return spoken.trimmed();
}

} // namespace hoardlin
