#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// Windows starts a GUI program at WinMain; here main hands over to it.
int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    return WinMain(GetModuleHandle(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT);
}
