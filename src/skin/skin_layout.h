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
    kIdUpdate = 108,  // the refresh button: the product's web page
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
    const char* tooltip;  // "" for none
    int width;            // the face the generator draws
    int height;
};

// In the order the window creates them.
constexpr std::array<ButtonPlace, 17> kButtons = {{
    {kIdMp3ToWav, 47, 183, "an 6", true, "", 130, 34},
    {kIdWavToMp3, 187, 183, "an 7", true, "", 130, 34},
    {kIdPlay, 191, 410, "an 3", true, "", 36, 40},
    {kIdStop, 112, 413, "an 1", true, "", 36, 34},
    {kIdPause, 269, 413, "an 5", true, "", 36, 34},
    {kIdNext, 229, 413, "an 4", true, "", 36, 34},
    {kIdPrevious, 151, 413, "an 2", true, "", 36, 34},
    {kIdUpdate, 342, 172, "an 12", true, "Update", 30, 30},
    {kIdDelete, 332, 130, "an 11", true, "Delete", 30, 30},
    {kIdAdd, 386, 22, "an 8", true, "Add", 30, 30},
    {kIdOptions, 356, 52, "an 9", true, "Options", 30, 30},
    {kIdTagEditor, 338, 86, "an 10", true, "Info", 30, 30},
    {kIdClose, 658, 82, "an 15", false, "", 24, 24},
    {kIdMinimize, 614, 28, "an 13", false, "", 24, 24},
    {kIdInert, 640, 52, "an 14", false, "", 24, 24},
    {kIdHelp, 305, 10, "help", true, "", 28, 28},
    {kIdOverviewPage, 408, 306, "an 22", false, "", 150, 36},
}};

constexpr QRect kInputList(14, 47, 237, 127);
constexpr QRect kOutputList(14, 260, 359, 127);
constexpr QRect kPositionBar(36, 394, 311, 16);
constexpr QRect kMeter(445, 73, 162, 168);  // left 445, top 73, right 607, bottom 241

}  // namespace skin_layout
