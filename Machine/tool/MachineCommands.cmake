# The machine tool's commands for driving a machine by hand: its services
# started and stopped, the user logged on, a photo printed, the jobs listed.
# Included by this folder's CMakeLists.txt after the demo's targets.
qrn_library(machine_commands LAYER MACHINE
  SOURCES PrintCommands.cpp ServiceCommands.cpp
  DEPS machine_demo_lib machine_photo_file machine_spooler_control machine_device_service platform_spooler platform_shell)
target_link_libraries(machine PRIVATE machine_commands)
