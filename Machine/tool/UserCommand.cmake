# The machine tool's user command: a plan followed at the running machine's
# screen. Included by this folder's CMakeLists.txt after the tool's own targets.
qrn_library(machine_user_command LAYER MACHINE
  SOURCES UserCommand.cpp
  DEPS machine_desktop_user machine_tool_command_line)
target_link_libraries(machine PRIVATE machine_user_command)
