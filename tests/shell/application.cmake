# Tests of the application shell: menus, maintenance, splash, about box, background picture.
add_unit_test(NAME tst_mainmenu SOURCES tst_mainmenu.cpp LIBS shell)
# The screenshot tool of scripts/screenshot (not a test).
get_property(screenshot_libs GLOBAL PROPERTY VARNEL_APP_LIBS)
add_executable(varnel_screenshot screenshot.cpp ${CMAKE_BINARY_DIR}/generated/subsystems.cpp)
target_link_libraries(varnel_screenshot PRIVATE ${screenshot_libs} Qt6::Widgets)
set_target_properties(varnel_screenshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_unit_test(NAME tst_maintenance SOURCES tst_maintenance.cpp LIBS shell)
add_unit_test(NAME tst_setpicture SOURCES tst_setpicture.cpp LIBS shell)
add_unit_test(NAME tst_aboutbox SOURCES tst_aboutbox.cpp LIBS shell)
