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

struct ButtonPlace {
    int id;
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
    {101, 47, 183, "an 6", true, "", 130, 34},
    {100, 187, 183, "an 7", true, "", 130, 34},
    {102, 191, 410, "an 3", true, "", 36, 40},
    {103, 112, 413, "an 1", true, "", 36, 34},
    {104, 269, 413, "an 5", true, "", 36, 34},
    {105, 229, 413, "an 4", true, "", 36, 34},
    {106, 151, 413, "an 2", true, "", 36, 34},
    {108, 342, 172, "an 12", true, "Update", 30, 30},
    {109, 332, 130, "an 11", true, "Delete", 30, 30},
    {107, 386, 22, "an 8", true, "Add", 30, 30},
    {110, 356, 52, "an 9", true, "Options", 30, 30},
    {111, 338, 86, "an 10", true, "Info", 30, 30},
    {112, 658, 82, "an 15", false, "", 24, 24},
    {113, 614, 28, "an 13", false, "", 24, 24},
    {114, 640, 52, "an 14", false, "", 24, 24},
    {121, 305, 10, "help", true, "", 28, 28},
    {115, 408, 306, "an 22", false, "", 150, 36},
}};

constexpr QRect kInputList(14, 47, 237, 127);
constexpr QRect kOutputList(14, 260, 359, 127);
constexpr QRect kPositionBar(36, 394, 311, 16);
constexpr QRect kMeter(445, 73, 162, 168);  // left 445, top 73, right 607, bottom 241

}  // namespace skin_layout
