#pragma once

#include <QRect>
#include <QString>

#include <array>

// Where the main window's controls stand, in pixels of its client area (which coincides with
// the skin "jm.bmp"). The window lays its controls out from this table and the skin generator
// draws the matching wells and faces from it.
namespace skin_layout {

constexpr int kWindowWidth = 700;
constexpr int kWindowHeight = 470;

/// The window's command ids, as its buttons and commands know them.
enum CommandId : int {
    kIdWavToMp3 = 100,
    kIdMp3ToWav = 101,
    kIdPlay = 102,
    kIdStop = 103,
    kIdPause = 104,
    kIdNext = 105,
    kIdPrevious = 106,
    kIdAdd = 107,
    kIdWebPageButton = 108,  // the refresh button: the product's web page
    kIdDelete = 109,
    kIdOptions = 110,
    kIdTagEditor = 111,
    kIdClose = 112,
    kIdMinimize = 113,
    kIdInert = 114,  // a button without a command
    kIdOverviewPage = 115,
    kIdHelp = 121,
};

struct ButtonPlace {
    CommandId id;
    int x;
    int y;
    const char* base;     // bitmap base name in bmp/
    bool ownPressedFace;  // false: the normal face serves as the pressed face
    const char* tooltip;
    int width;  // the face the generator draws
    int height;
    // What assistive technology announces: the button's function and what pressing it does.
    const char* accessibleName;
    const char* accessibleDescription;
};

// In the order the window creates them.
constexpr std::array<ButtonPlace, 17> kButtons = {{
    {kIdMp3ToWav, 47, 183, "an 6", true, "Convert MP3 to WAV", 130, 34, "Convert MP3 to WAV",
     "Converts the selected MP3 files of the input list to WAV files"},
    {kIdWavToMp3, 187, 183, "an 7", true, "Convert WAV to MP3", 130, 34, "Convert WAV to MP3",
     "Converts the selected WAV files of the input list to MP3 files"},
    {kIdPlay, 191, 410, "an 3", true, "Play", 36, 40, "Play",
     "Plays the selected file, or resumes the paused one"},
    {kIdStop, 112, 413, "an 1", true, "Stop", 36, 34, "Stop", "Stops playback"},
    {kIdPause, 269, 413, "an 5", true, "Pause", 36, 34, "Pause", "Pauses or resumes playback"},
    {kIdNext, 229, 413, "an 4", true, "Next", 36, 34, "Next", "Plays the next file of the list"},
    {kIdPrevious, 151, 413, "an 2", true, "Previous", 36, 34, "Previous",
     "Plays the previous file of the list"},
    {kIdWebPageButton, 342, 172, "an 12", true, "Update", 30, 30, "Update",
     "Opens Wendrake's web page, where new versions are published"},
    {kIdDelete, 332, 130, "an 11", true, "Delete", 30, 30, "Remove",
     "Removes the selected files from the list; the files stay on disk"},
    {kIdAdd, 386, 22, "an 8", true, "Add", 30, 30, "Add files",
     "Opens a dialog to add files to the input list"},
    {kIdOptions, 356, 52, "an 9", true, "Options", 30, 30, "Options",
     "Opens the options: output folder and MP3 encoder settings"},
    {kIdTagEditor, 338, 86, "an 10", true, "Info", 30, 30, "Tag editor",
     "Edits the tags of the selected MP3 file"},
    {kIdClose, 658, 82, "an 15", false, "Close", 24, 24, "Close", "Closes Wendrake"},
    {kIdMinimize, 614, 28, "an 13", false, "Minimise", 24, 24, "Minimise", "Minimises the window"},
    {kIdInert, 640, 52, "an 14", false, "Lamp", 24, 24, "Lamp",
     "A lamp of the face; pressing it does nothing"},
    {kIdHelp, 305, 10, "help", true, "Help", 28, 28, "Help", "Opens the help page in the web browser"},
    {kIdOverviewPage, 408, 306, "an 22", false, "Wendrake online", 150, 36, "Wendrake online",
     "Opens Wendrake's web page in the web browser"},
}};

// A conversion button becomes the Cancel of the batch it started until that batch ends.
constexpr const char* kCancelName = "Cancel conversion";
constexpr const char* kCancelDescription = "Stops the running conversion";

// The keys that press a button from anywhere in the window (in Qt's portable key text). Play's
// also pauses what plays, so that one key does both.
struct ButtonShortcut {
    int id;
    const char* keys;
};
constexpr std::array<ButtonShortcut, 5> kShortcuts = {{
    {kIdAdd, "Ctrl+O"},
    {kIdOptions, "Ctrl+,"},
    {kIdHelp, "F1"},
    {kIdPlay, "Ctrl+P"},
    {kIdClose, "Ctrl+Q"},
}};

constexpr QRect kInputList(14, 47, 237, 127);
constexpr QRect kOutputList(14, 260, 359, 127);
constexpr QRect kPositionBar(36, 394, 311, 16);
constexpr QRect kMeter(445, 73, 162, 168);  // left 445, top 73, right 607, bottom 241
// The status line: a well beside the player, where a batch's progress and result are seen (the
// window has no title bar to show them).
constexpr QRect kStatusLine(392, 416, 292, 28);

}  // namespace skin_layout
