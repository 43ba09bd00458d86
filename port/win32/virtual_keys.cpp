/*
 * Translates between X key symbols and Windows virtual-key codes in both directions. Letters,
 * digits and F1 to F24 are computed from their offset in a contiguous range; the other keys come
 * from one constant table that is scanned from the top. The table also supplies the extended flag,
 * so a key added there serves all three functions.
 */
#include "win32/virtual_keys.h"

#include <X11/keysym.h>

namespace port {
namespace {
struct KeyEntry {
    KeySym keysym;
    int virtualKey;
    // Tells apart keys that share a code: XK_Return and XK_KP_Enter both give 0x0D, but only the
    // keypad one is extended.
    bool extended;
};

// Codes as Windows documents them. Left and right modifier keys both give the generic
// code, as WM_KEYDOWN carries it.
const KeyEntry keyTable[] = {
    {XK_BackSpace, 0x08, false},
    {XK_Tab, 0x09, false},
    {XK_ISO_Left_Tab, 0x09, false},
    {XK_Clear, 0x0C, false},
    {XK_Return, 0x0D, false},
    {XK_KP_Enter, 0x0D, true},
    {XK_Shift_L, 0x10, false},
    {XK_Shift_R, 0x10, false},
    {XK_Control_L, 0x11, false},
    {XK_Control_R, 0x11, true},
    {XK_Alt_L, 0x12, false},
    {XK_Alt_R, 0x12, true},
    {XK_ISO_Level3_Shift, 0x12, true},
    {XK_Meta_L, 0x12, false},
    {XK_Pause, 0x13, false},
    {XK_Caps_Lock, 0x14, false},
    {XK_Escape, 0x1B, false},
    {XK_space, 0x20, false},
    {XK_Prior, 0x21, true},
    {XK_Next, 0x22, true},
    {XK_End, 0x23, true},
    {XK_Home, 0x24, true},
    {XK_Left, 0x25, true},
    {XK_Up, 0x26, true},
    {XK_Right, 0x27, true},
    {XK_Down, 0x28, true},
    {XK_Print, 0x2C, true},
    {XK_Insert, 0x2D, true},
    {XK_Delete, 0x2E, true},
    {XK_Super_L, 0x5B, true},
    {XK_Super_R, 0x5C, true},
    {XK_Menu, 0x5D, true},
    {XK_KP_0, 0x60, false},
    {XK_KP_1, 0x61, false},
    {XK_KP_2, 0x62, false},
    {XK_KP_3, 0x63, false},
    {XK_KP_4, 0x64, false},
    {XK_KP_5, 0x65, false},
    {XK_KP_6, 0x66, false},
    {XK_KP_7, 0x67, false},
    {XK_KP_8, 0x68, false},
    {XK_KP_9, 0x69, false},
    {XK_KP_Multiply, 0x6A, false},
    {XK_KP_Add, 0x6B, false},
    {XK_KP_Subtract, 0x6D, false},
    {XK_KP_Decimal, 0x6E, false},
    {XK_KP_Divide, 0x6F, true},
    {XK_KP_Insert, 0x2D, false},
    {XK_KP_Delete, 0x2E, false},
    {XK_KP_Home, 0x24, false},
    {XK_KP_End, 0x23, false},
    {XK_KP_Prior, 0x21, false},
    {XK_KP_Next, 0x22, false},
    {XK_KP_Left, 0x25, false},
    {XK_KP_Up, 0x26, false},
    {XK_KP_Right, 0x27, false},
    {XK_KP_Down, 0x28, false},
    {XK_KP_Begin, 0x0C, false},
    {XK_Num_Lock, 0x90, true},
    {XK_Scroll_Lock, 0x91, false},
    {XK_semicolon, 0xBA, false},
    {XK_equal, 0xBB, false},
    {XK_comma, 0xBC, false},
    {XK_minus, 0xBD, false},
    {XK_period, 0xBE, false},
    {XK_slash, 0xBF, false},
    {XK_grave, 0xC0, false},
    {XK_bracketleft, 0xDB, false},
    {XK_backslash, 0xDC, false},
    {XK_bracketright, 0xDD, false},
    {XK_apostrophe, 0xDE, false},
    {XK_less, 0xE2, false},
};
} // namespace

int VirtualKeyFromKeysym(KeySym keysym) {
    // Upper and lower case name the same key, so XK_c and XK_C both give 'C' (0x43).
    if (keysym >= XK_a && keysym <= XK_z)
        return int('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return int('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9)
        return int('0' + (keysym - XK_0));
    // For example XK_F5 gives 0x70 + 4 = 0x74.
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return int(0x70 + (keysym - XK_F1));
    for (const KeyEntry& key : keyTable) {
        if (key.keysym == keysym)
            return key.virtualKey;
    }
    return 0;
}

// A letter, digit or function key gives one symbol, while a table code can give several in table
// order: 0x10 gives XK_Shift_L, then XK_Shift_R. An unknown code gives 0.
int KeysymsOfVirtualKey(int virtualKey, KeySym* keysyms, int capacity) {
    int count = 0;
    auto add = [&](KeySym keysym) {
        // Symbols beyond the capacity are dropped, so a result equal to the capacity may be a
        // shortened list.
        if (count < capacity)
            keysyms[count++] = keysym;
    };
    // Only the lower-case symbol is written for a letter.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        add(XK_a + KeySym(virtualKey - 'A'));
    if (virtualKey >= '0' && virtualKey <= '9')
        add(XK_0 + KeySym(virtualKey - '0'));
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        add(XK_F1 + KeySym(virtualKey - 0x70));
    for (const KeyEntry& key : keyTable) {
        if (key.virtualKey == virtualKey)
            add(key.keysym);
    }
    return count;
}

// A symbol that is not in the table, such as a letter, digit or function key, is not extended.
bool IsExtendedKey(KeySym keysym) {
    for (const KeyEntry& key : keyTable) {
        if (key.keysym == keysym)
            return key.extended;
    }
    return false;
}

} // namespace port
