# The machine tool's main job: the system installed from what the build
# made, the service daemons, the print road and the photo tool. Included by
# this folder's CMakeLists.txt after the tool's own targets.

# Every target of the system's folders whose output keeps its Windows file
# name (*.dll, *.exe) is a deliverable that setup installs.
function(qrn_collect_deliverables dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      get_target_property(name ${t} OUTPUT_NAME)
      if(name MATCHES "\\.(dll|exe)$")
        list(APPEND found ${t})
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s ${subdirs})
    qrn_collect_deliverables(${s} found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(qrn_deliverables)
# Platform/shell adds the desktop's Shell32.dll, whose version the tray icon asks.
foreach(dir Windows Apps Platform/shell)
  qrn_collect_deliverables(${PROJECT_SOURCE_DIR}/${dir} qrn_deliverables)
endforeach()
set(deliverables_text "")
foreach(t ${qrn_deliverables})
  get_target_property(name ${t} OUTPUT_NAME)
  string(APPEND deliverables_text "${name}\t$<TARGET_FILE:${t}>\n")
endforeach()
set(QRN_DELIVERABLES_LIST ${CMAKE_CURRENT_BINARY_DIR}/deliverables.txt)
file(GENERATE OUTPUT ${QRN_DELIVERABLES_LIST} CONTENT "${deliverables_text}")

# printphoto: an application that prints a photo file through GDI (not part
# of the system), after showing the driver's printing preferences when asked.
find_library(QRN_FREEIMAGE_LIBRARY freeimage REQUIRED)
# Reading a photo file: the photo tool prints it, the demo and `machine
# print` read it before anything else is done.
qrn_library(machine_photo_file LAYER MACHINE STATIC
  SOURCES photo/PhotoFile.cpp)
target_link_libraries(machine_photo_file PRIVATE ${QRN_FREEIMAGE_LIBRARY})
add_executable(printphoto photo/PrintPhoto.cpp photo/PrintingPreferences.cpp)
_qrn_common(printphoto MACHINE)
target_link_libraries(printphoto PRIVATE machine_photo_file machine_uihost platform_ui platform_print platform_gdi
                      platform_spooler)

qrn_library(machine_demo_lib LAYER MACHINE
  SOURCES Deliverables.cpp Demo.cpp DemoInterrupt.cpp DemoPhotoTransfer.cpp DemoPhoto.cpp DemoPrinting.cpp DemoReport.cpp
          DemoStatusMonitor.cpp DemoStory.cpp DemoSupplies.cpp
          PrintQueue.cpp PrintRun.cpp ProcessTree.cpp ReceivedStream.cpp ServiceDaemon.cpp SpawnSignals.cpp
  DEPS machine_tool_lib machine_photo_file machine_desktop_user machine_device_service machine_spooler_control picferry_fixtures qrn_common platform_spooler platform_shell platform_gdi platform_ipc
       platform_sync)
target_compile_definitions(machine_demo_lib PRIVATE
  QRN_DELIVERABLES_LIST="${QRN_DELIVERABLES_LIST}"
  QRN_BUILT_DATA_FOLDER="${QRN_BUILT_DATA_FOLDER}"
  QRN_SPOOLERD="$<TARGET_FILE:spoolerd>"
  QRN_DEVICESD="$<TARGET_FILE:devicesd>"
  QRN_PRINTPHOTO="$<TARGET_FILE:printphoto>"
  QRN_MACHINE_TOOL="$<TARGET_FILE:machine>")
# Building the tool builds what it installs and runs.
add_dependencies(machine_demo_lib spoolerd devicesd printphoto qrn_language_packs ${qrn_deliverables})
target_link_libraries(machine PRIVATE machine_demo_lib)

qrn_test(machine_demo_test
  SOURCES DeliverablesTest.cpp DemoReportTest.cpp ReceivedStreamTest.cpp
  DEPS machine_demo_lib)
