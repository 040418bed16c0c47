// A simulated camera for the wizard's tests: one storage, plugged in at a
// device interface path of its own, unplugged at the end.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/camera/SimCamera.h"
#include "Platform/devices/DeviceInterfacePath.h"

namespace PicferryTest {

struct Camera {
    Camera() : camera(::Camera::SimCamera::Create()), path(NewPath()) {
        camera->AddStorage({});
        camera->Plug(path);
    }
    ~Camera() {
        if (camera->Plugged()) camera->Unplug();
    }
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    static std::u16string NewPath() {
        static std::atomic<unsigned> next{1};
        const std::string n = std::to_string(next++);
        return MakeDeviceInterfacePath(0x1A2B, 0x3C4D, u"7&2a&0&" + std::u16string(n.begin(), n.end()),
                                       u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    }

    std::shared_ptr<::Camera::SimCamera> camera;
    std::u16string path;
};

}  // namespace PicferryTest
