# The machine tool's printer and camera commands, through a running devicesd.
# Included by this folder's CMakeLists.txt after the tool's own targets.
qrn_library(machine_device_commands LAYER MACHINE
  SOURCES DeviceCommands.cpp PrinterPlug.cpp
  DEPS machine_device_service machine_devinstall machine_tool_command_line machine_tool_lib platform_ipc platform_fs platform_base)
target_link_libraries(machine PRIVATE machine_device_commands)

qrn_test(machine_device_commands_test
  SOURCES DeviceCommandsTest.cpp
  DEPS machine_device_commands)
