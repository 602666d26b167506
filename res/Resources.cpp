/*
 * Holds the program's menu, shortcuts, strings, dialogs and version data as constant tables and
 * registers them under their resource numbers. RegisterBrimloDemoResources passes the tables to
 * the registration calls, then finds each icon and mask bitmap among the embedded files by a name
 * built from its number. The accessor functions hand out the same menu, shortcut and string tables
 * for direct reading, so both routes see one set of data. The version block is not registered and
 * is reached through VersionBlock alone.
 */
#include "res/Resources.h"

#include "platform/ui/AfxRes.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/WindowMessages.h"
#include "res/EmbeddedFiles.h"
#include "res/Resource.h"

#include <iterator>
#include <string>

namespace {

constexpr UINT P = MF_POPUP;
// Marks the last entry of its menu level. Moving or adding an entry at the end of a menu means
// moving this flag as well, or the levels after it shift.
constexpr UINT E = MF_END;

// A flat list that describes a tree: the entries after a P entry belong to its submenu until one
// carries E. "&Magnifiy" has both flags, being the last entry of View and the parent of the ten
// entries after it, so E on "10X" closes both levels and "&Options" is back at the top. The
// magnify commands are consecutive, "1X" being 32778 and "10X" 32778 + 9 = 32787. Text after \t is
// just the shortcut's label; the key itself works through kMainAccelerators.
const MenuResourceItem kMainMenu[] = {
    {P, 0, "&File"},
    {MF_STRING, ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {MF_STRING, ID_FILE_SAVE_AS, "Save Picture &As...\tCtrl+S"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_GRAYED, ID_FILE_MRU_FILE1, "Recent File"},
    {MF_SEPARATOR, 0, nullptr},
    {E, ID_APP_EXIT, "E&xit"},
    {P, 0, "&View"},
    {MF_STRING, ID_VIEW_STATUS_BAR, "&Status Bar"},
    {MF_SEPARATOR, 0, nullptr},
    {P | E, 0, "&Magnifiy"},
    {MF_STRING, ID_VIEW_MAGNIFY_1X + 0, "1X"},
    {MF_STRING, ID_VIEW_MAGNIFY_1X + 1, "2X"},
    {MF_STRING, ID_VIEW_MAGNIFY_1X + 2, "3X"},
    {MF_STRING, ID_VIEW_MAGNIFY_1X + 3, "4X"},
    {MF_STRING, ID_VIEW_MAGNIFY_1X + 4, "5X"},
    {MF_STRING, ID_VIEW_MAGNIFY_1X + 5, "6X"},
    {MF_STRING, ID_VIEW_MAGNIFY_1X + 6, "7X"},
    {MF_STRING, ID_VIEW_MAGNIFY_1X + 7, "8X"},
    {MF_STRING, ID_VIEW_MAGNIFY_1X + 8, "9X"},
    {E, ID_VIEW_MAGNIFY_1X + 9, "10X"},
    {P, 0, "&Options"},
    {MF_STRING, ID_OPTIONS_FILL_COLOR, "&Fill Color..."},
    {MF_STRING, ID_OPTIONS_FILL_MASK, "Fill &Mask"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_OPTIONS_OPEN_PATTERN, "&Open Fill Pattern..."},
    {MF_STRING, ID_OPTIONS_CLOSE_PATTERN, "&Close Fill Pattern"},
    {MF_STRING, ID_OPTIONS_PATTERN_CLEAR_COLOR, "Set &Transparent Pattern Color..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_OPTIONS_SLOW_DRAW, "&Slow Draw Mode"},
    {E, ID_OPTIONS_SHOW_REVISITS, "Show &Revisits"},
    {P | E, 0, "&Help"},
    {E, ID_APP_ABOUT, "&About BrimloDemo..."},
};

// The key field is then a virtual-key code, so 'N' means the N key whatever the state of Caps
// Lock.
constexpr BYTE V = FVIRTKEY;
// Several commands have two shortcuts, such as Ctrl+Z and Alt+Backspace for undo. F6 appears with
// and without FSHIFT because the modifiers are part of the match.
const ACCEL kMainAccelerators[] = {
    {V | FCONTROL, 'N', ID_FILE_NEW},       {V | FCONTROL, 'O', ID_FILE_OPEN},
    {V | FCONTROL, 'S', ID_FILE_SAVE},      {V | FCONTROL, 'Z', ID_EDIT_UNDO},
    {V | FCONTROL, 'X', ID_EDIT_CUT},       {V | FCONTROL, 'C', ID_EDIT_COPY},
    {V | FCONTROL, 'V', ID_EDIT_PASTE},     {V | FALT, VK_BACK, ID_EDIT_UNDO},
    {V | FSHIFT, VK_DELETE, ID_EDIT_CUT},   {V | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {V | FSHIFT, VK_INSERT, ID_EDIT_PASTE}, {V, VK_F6, ID_NEXT_PANE},
    {V | FSHIFT, VK_F6, ID_PREV_PANE},
};

// In the command strings the part before \n is the status bar prompt and the part after it the
// tooltip. The IDR_MAINFRAME string is the framework's document string of seven fields separated
// by \n; its second field is empty but must keep its separator, or the filter name, extension and
// type names after it move to the wrong fields.
const CStringResource kStrings[] = {
    {IDR_MAINFRAME,
     "BrimloDemo\n\nBitmap\nBitmap Files (*.bmp)\n.bmp\nBrimloDemo.Document\nBitmap Document"},
    {ID_OPTIONS_OPEN_PATTERN, "Opens an bitmap used for filling.\nOpen Pattern"},
    {ID_OPTIONS_SLOW_DRAW, "Slows down drawing speed\nSlow Draw"},
    {ID_OPTIONS_PATTERN_CLEAR_COLOR,
     "Sets transparent color used for pattern drawing\nPattern Clear Color"},
    {ID_OPTIONS_FILL_COLOR, "Background fill color\nFill Color"},
    {ID_OPTIONS_CLOSE_PATTERN, "Frees fill pattern from memory.\nClose Pattern"},
    {ID_OPTIONS_FILL_MASK, "Background fill mask\nFill Mask"},
    {ID_OPTIONS_SHOW_REVISITS, "Show visited list\nShow Revisits"},
    {AFX_IDS_APP_TITLE, "BrimloDemo"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {57616, "Open this document"},
    {57617, "Open this document"},
    {57618, "Open this document"},
    {57619, "Open this document"},
    {57620, "Open this document"},
    {57621, "Open this document"},
    {57622, "Open this document"},
    {57623, "Open this document"},
    {57624, "Open this document"},
    {57625, "Open this document"},
    {57626, "Open this document"},
    {57627, "Open this document"},
    {57628, "Open this document"},
    {57629, "Open this document"},
    {57630, "Open this document"},
    {57631, "Open this document"},
    {ID_EDIT_CLEAR, "Erase the selection\nErase"},
    {ID_EDIT_CLEAR_ALL, "Erase everything\nErase All"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_FIND, "Find the specified text\nFind"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_REPEAT, "Repeat the last action\nRepeat"},
    {ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
    {ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
    {ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {ID_INDICATOR_COORDS, "0,0"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {61184, "Change the window size"},
    {61185, "Change the window position"},
    {61186, "Reduce the window to an icon"},
    {61187, "Enlarge the window to full size"},
    {61188, "Switch to the next document window"},
    {61189, "Switch to the previous document window"},
    {61190, "Close the active window and prompts to save the documents"},
    {61202, "Restore the window to normal size"},
    {61203, "Activate Task List"},
};

// Shared by the controls that no code needs to address, so it cannot be used to find one of them.
constexpr WORD kNoID = 0xFFFF;
constexpr DWORD kGroup = WS_GROUP;

// Positions and sizes are in dialog units, which scale with the dialog's font, not in pixels.
// "#128" names the icon with the number of IDR_MAINFRAME. The last three texts are not listed in
// screen order: they start at y = 46, 103 and 72. All three lie inside the sunken frame, which
// spans y 41 to 169, so a longer text needs room taken from its neighbours.
const DialogItemTemplate kAboutItems[] = {
    {"STATIC", "#128", kNoID, 11, 10, 20, 20, SS_ICON},
    {"STATIC", "BrimloDemo Version 1.0", kNoID, 40, 10, 119, 8, SS_NOPREFIX | kGroup},
    {"STATIC", "A demonstration program, free to use and change.", kNoID, 40, 25, 119, 8, kGroup},
    {"BUTTON", "OK", IDOK, 163, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kGroup},
    {"STATIC", "", kNoID, 7, 41, 206, 128, SS_BLACKFRAME | SS_SUNKEN | WS_BORDER},
    {"STATIC",
     "A click fills the 4-connected region of the clicked pixel one horizontal run at a time: each "
     "run is painted whole, and the runs above and below it wait on a stack of line segments.",
     kNoID, 13, 46, 194, 23, kGroup},
    {"STATIC",
     "The fill class copies the picture into a device-independent bitmap, paints spans through an "
     "optional 8x8 mask or a tiled pattern, records visited runs when it has to avoid painting "
     "twice, counts its work for the figures beside the picture, and writes the copy back.",
     kNoID, 13, 103, 194, 36, kGroup},
    {"STATIC",
     "It began as an experiment in filling whole spans instead of single pixels, and grew "
     "into this demonstration with timing, statistics and a slow mode that shows the order of "
     "the work.",
     kNoID, 13, 72, 194, 27, kGroup},
};

// The width of 220 leaves a margin of 7 units right of the OK button and the frame, which both end
// at 213. The item count comes from the array, so adding a control needs no change here.
const DialogTemplate kAboutBox = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                  0,
                                  0,
                                  220,
                                  177,
                                  "About BrimloDemo",
                                  8,
                                  "MS Sans Serif",
                                  kAboutItems,
                                  std::size(kAboutItems)};

// The combo box height of 64 includes its dropped-down list, not just the closed field. Without
// CBS_SORT the entries stay in the order they are added. The preview field has a number of its own
// so that code can reach it; the group box around it does not.
const DialogItemTemplate kMaskItems[] = {
    {"BUTTON", "OK", IDOK, 70, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Cancel", IDCANCEL, 70, 24, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"COMBOBOX", "", IDC_MASK_COMBO, 70, 42, 50, 64, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", "", IDC_MASK_PREVIEW, 14, 19, 40, 40, SS_BLACKFRAME},
    {"BUTTON", "Preview", kNoID, 7, 7, 53, 59, BS_GROUPBOX},
};

const DialogTemplate kMaskDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                    0,
                                    0,
                                    127,
                                    73,
                                    "Masks",
                                    8,
                                    "MS Sans Serif",
                                    kMaskItems,
                                    std::size(kMaskItems)};

// The version stands here four times, twice as numbers and twice as text, and again in the About
// box text. None is derived from another, so a new version has to be entered in each place.
const CVersionBlock kVersion = {{1, 0, 0, 1},
                                {1, 0, 0, 1},
                                "040904B0",
                                "1, 0, 0, 1",
                                "1, 0, 0, 1",
                                "BrimloDemo MFC Application",
                                "BrimloDemo",
                                "BrimloDemo.EXE",
                                "BrimloDemo Application",
                                ""};

// Listed one by one because the numbers have a gap: 144 is the mask dialog and 145 is not a mask.
// Past 143 the position is therefore not the number minus 133; bitmap 146 is at index 11, not 13.
const UINT kMaskBitmaps[] = {133, 134, 135, 136, 137, 138, 139, 140,
                             141, 142, 143, 146, 147, 148, 149, 150};

} // namespace

// pnItems is written without a test and must not be null. The array is static: it stays valid for
// the whole run and the caller must not free it.
const MenuResourceItem* MainMenuItems(std::size_t* pnItems)
{
    *pnItems = std::size(kMainMenu);
    return kMainMenu;
}

const ACCEL* MainAccelerators(std::size_t* pnEntries)
{
    *pnEntries = std::size(kMainAccelerators);
    return kMainAccelerators;
}

const CStringResource* StringTable(std::size_t* pnStrings)
{
    *pnStrings = std::size(kStrings);
    return kStrings;
}

// Refers to static data, so the reference can be kept.
const CVersionBlock& VersionBlock() { return kVersion; }

// FALSE means that an icon or bitmap file was not found, or that a bitmap was refused. A failure
// does not stop the loops, so the remaining pictures are still registered; the results of the
// other registrations do not enter into it.
BOOL RegisterBrimloDemoResources()
{
    for (const CStringResource& entry : kStrings)
        RegisterStringResource(entry.nID, entry.pszText);
    // Menu, shortcuts, document string and main icon share the number 128. They do not collide,
    // because resource numbers are separate for each kind of resource.
    RegisterMenuResource(IDR_MAINFRAME, kMainMenu, std::size(kMainMenu));
    RegisterAcceleratorResource(IDR_MAINFRAME, kMainAccelerators, std::size(kMainAccelerators));
    RegisterDialogResource(IDD_ABOUTBOX, &kAboutBox);
    RegisterDialogResource(IDD_MASKS, &kMaskDialog);
    BOOL bAll = TRUE;
    for (const UINT nIcon : {IDR_MAINFRAME, IDR_BRIMLOTYPE}) {
        // 128 gives "icons/icon128.ico". The name must equal the file's path relative to res/, so
        // renaming a picture there makes the lookup fail.
        const std::string name = "icons/icon" + std::to_string(nIcon) + ".ico";
        const CEmbeddedFile* pFile = FindEmbeddedFile(name.c_str());
        if (pFile == nullptr)
            bAll = FALSE;
        else
            RegisterIconResource(nIcon, pFile->pData, pFile->nBytes);
    }
    for (const UINT nBitmap : kMaskBitmaps) {
        const std::string name = "masks/mask" + std::to_string(nBitmap) + ".bmp";
        const CEmbeddedFile* pFile = FindEmbeddedFile(name.c_str());
        // The null test comes first, so pFile is not dereferenced when the file is missing.
        if (pFile == nullptr || !RegisterBitmapResource(nBitmap, pFile->pData, pFile->nBytes))
            bAll = FALSE;
    }
    return bAll;
}
