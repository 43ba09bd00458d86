# The hand-written headers checked against the real ones (cmake/header_checks.py writes a
# translation unit of static_asserts; building it is the check): the port's Windows headers
# against MinGW's in the Windows cross build, and glext/gl_extensions.h against the host's
# <GL/glext.h> on Linux, both under -Werror.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(LUMIVANE_HEADER_CHECKS ${CMAKE_BINARY_DIR}/header_checks)
set(generator ${PROJECT_SOURCE_DIR}/cmake/header_checks.py)

if(WIN32 AND MINGW)
  set(check ${LUMIVANE_HEADER_CHECKS}/windows_header_check.cpp)
  set(headers
    ${PROJECT_SOURCE_DIR}/port/include/windows.h ${PROJECT_SOURCE_DIR}/port/include/mmsystem.h)
  add_custom_command(OUTPUT ${check}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMIVANE_HEADER_CHECKS}
    COMMAND ${Python3_EXECUTABLE} ${generator} windows ${check} ${headers}
    DEPENDS ${generator} ${headers}
    COMMENT "The port's Windows headers against MinGW's")
  add_library(lumivane_windows_header_check OBJECT ${check})
  target_compile_options(lumivane_windows_header_check PRIVATE -Wall -Wextra -Werror)
elseif(NOT WIN32)
  set(check ${LUMIVANE_HEADER_CHECKS}/glext_header_check.cpp)
  set(headers ${PROJECT_SOURCE_DIR}/glext/gl_extensions.h)
  add_custom_command(OUTPUT ${check}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMIVANE_HEADER_CHECKS}
    COMMAND ${Python3_EXECUTABLE} ${generator} glext ${check} ${headers}
    DEPENDS ${generator} ${headers}
    COMMENT "glext/gl_extensions.h against the host's glext.h")
  add_library(lumivane_glext_header_check OBJECT ${check})
  target_include_directories(lumivane_glext_header_check PRIVATE ${PROJECT_SOURCE_DIR}/port/include)
  target_compile_options(lumivane_glext_header_check PRIVATE -Wall -Wextra -Werror)
  target_link_libraries(lumivane_glext_header_check PRIVATE OpenGL::GL)
endif()
