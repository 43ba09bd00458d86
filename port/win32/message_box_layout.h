// Where a message box puts its buttons: a row centred along the bottom edge.
#ifndef LUMIVANE_PORT_WIN32_MESSAGE_BOX_LAYOUT_H
#define LUMIVANE_PORT_WIN32_MESSAGE_BOX_LAYOUT_H

namespace port {

const int messageBoxMargin = 16;
const int messageBoxIconSize = 32;
const int messageBoxButtonWidth = 80;
const int messageBoxButtonHeight = 26;
const int messageBoxButtonGap = 10;

struct ButtonRect {
    int x, y, width, height;
    bool Contains(int px, int py) const {
        // The right and bottom edges are outside: a button at x = 25 with width 80 takes 25 to
        // 104.
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// Drawing and hit testing both come here, so they agree. In a box of 220 by 106 with two buttons
// the row is 170 wide: the buttons start at 25 and 115, and their top is 106 - 16 - 26 = 64.
inline ButtonRect MessageBoxButton(int dialogWidth, int dialogHeight, int buttonCount, int index) {
    const int row = buttonCount * messageBoxButtonWidth + (buttonCount - 1) * messageBoxButtonGap;
    return ButtonRect{(dialogWidth - row) / 2 +
                          index * (messageBoxButtonWidth + messageBoxButtonGap),
                      dialogHeight - messageBoxMargin - messageBoxButtonHeight,
                      messageBoxButtonWidth, messageBoxButtonHeight};
}

} // namespace port

#endif
