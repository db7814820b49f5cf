# add_unit_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One Qt Test executable, run by CTest headless (offscreen platform).
function(add_unit_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test testsupport ${T_LIBS})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VARNEL_PROGRAM_DIR=${VARNEL_PROGRAM_DIR};VARNEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# varnel_library(<name> <sources...>): a static library of one subsystem folder,
# with the repository root on the include path so headers are named by folder.
function(varnel_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# varnel_subsystem(<library> <namespace>): the library joins the program, and
# <namespace>::registerSubsystem() (its tables, views and screens) is called at
# start-up in build order.
function(varnel_subsystem lib ns)
    set_property(GLOBAL APPEND PROPERTY VARNEL_APP_LIBS ${lib})
    set_property(GLOBAL APPEND PROPERTY VARNEL_APP_NAMESPACES ${ns})
endfunction()
