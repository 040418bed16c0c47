# The machine tool's tray commands, through the desktop endpoint of a running devicesd.
qrn_library(machine_tray_commands LAYER MACHINE
  SOURCES TrayCommands.cpp
  DEPS machine_desktop_client machine_tool_command_line platform_shell platform_ipc platform_fs platform_base)
target_link_libraries(machine PRIVATE machine_tray_commands)
