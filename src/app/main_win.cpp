// quorvane.exe
#include <windows.h>

#include "app/shell.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return app::run(); }
