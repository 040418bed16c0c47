// Picferry.exe: the photo transfer wizard. Its one argument names the source:
// a drive letter or folder, or a camera's device interface path.
#include <vector>

#include "Apps/Picferry/CPicferryApp.h"
#include "Platform/base/Utf.h"

bool RegisterPicferryResources();

int main(int argc, char** argv) {
    RegisterPicferryResources();
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Utf8ToUtf16(argv[i]));
    CPicferryApp app(std::move(arguments));
    return AfxWinMain(app);
}
