# The machine tool's window and screen commands, through the desktop endpoint of a running devicesd.
qrn_library(machine_window_commands LAYER MACHINE
  SOURCES WindowCommands.cpp
  DEPS machine_desktop_client machine_desktop_user machine_tool_command_line platform_base)
target_link_libraries(machine PRIVATE machine_window_commands)

qrn_test(machine_window_commands_test
  SOURCES WindowCommandsTest.cpp
  DEPS machine_window_commands machine_desktop machine_ipc
  LABELS threads)
add_dependencies(machine_window_commands_test desktop_test_child)
target_compile_definitions(machine_window_commands_test PRIVATE DESKTOP_TEST_CHILD="$<TARGET_FILE:desktop_test_child>")
