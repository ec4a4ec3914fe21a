#pragma once
// The main window keeps the share of the page that the Message page's upper
// part and the group side of the Recipients page had, as the window is
// resized; dragging a splitter sets a new share.

namespace qc::app {

struct LayoutRefs {
    float messageHeightRef = 150.0f;
    float groupWidthRef = 214.0f;
    float pageHeightRef = 242.0f;
    float pageWidthRef = 406.0f;
};

struct LayoutSizes {
    int messageHeight;  // height of mContainer
    int groupWidth;     // width of gContainer
};

// One resize of the window to a page of pageWidth x pageHeight: scales the
// references (computed in double, stored in single precision) and returns the
// new sizes, truncated toward zero.
LayoutSizes FormResize(LayoutRefs& refs, int pageWidth, int pageHeight);

// Left edge of the Help button for a window of the given outer width.
constexpr int helpButtonLeft(int outerWidth) {
    return outerWidth - 64;
}

}  // namespace qc::app
