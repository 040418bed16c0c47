// Picferry.exe: the photo transfer wizard. Its one argument names the source:
// a drive letter or folder, or a camera's device interface path.
#include <vector>

#include "Apps/Picferry/CPicferryApp.h"
#include "Apps/Picferry/SimulatedUser.h"
#include "Platform/base/Utf.h"
#include "Platform/ui/UserScript.h"

bool RegisterPicferryResources();

int main(int argc, char** argv) {
    RegisterPicferryResources();
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Utf8ToUtf16(argv[i]));
    CPicferryApp app(std::move(arguments));
    // A user at the screen, when the machine asks for one (QRN_SIMULATED_USER,
    // or QRN_SIMULATED_USER_PICFERRY when the program that starts it has a user of its own).
    SimulatedUserThread user(&RunSimulatedUser, "PICFERRY");
    return AfxWinMain(app);
}
