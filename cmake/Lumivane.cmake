# Shared settings for every target of the project.

if(LUMIVANE_SANITIZE)
  set(LUMIVANE_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  if(LUMIVANE_FUZZ)
    list(APPEND LUMIVANE_SAN_FLAGS -fsanitize=fuzzer-no-link)
  endif()
  add_compile_options(${LUMIVANE_SAN_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

if(LUMIVANE_TSAN)
  if(LUMIVANE_SANITIZE)
    message(FATAL_ERROR "LUMIVANE_TSAN and LUMIVANE_SANITIZE cannot share a build")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Warnings for our own code.
function(lumivane_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
endfunction()

# One arithmetic for every build of the program and of the emulation, so that each rounds
# at the same points and a result is the same to the bit on Linux and in both Windows
# builds: no fused multiply-adds; on 32-bit x86, SSE2 rather than the x87's extended
# precision (MinGW's default), with the stack realigned where SSE needs it, as 32-bit
# Windows code calling in (user32, glu32, any program loading the DLL) keeps it at 4 bytes
# only; with GCC, no straight-line vectorisation, which in GCC 12 at -O2 drops a
# double -> float -> double rounding when it pairs two such conversions.
function(lumivane_arithmetic target)
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE -ffp-contract=off)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
      target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
      if(WIN32)
        target_compile_options(${target} PRIVATE -mincoming-stack-boundary=2)
      endif()
    endif()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-tree-slp-vectorize)
  endif()
endfunction()

# A library of the program itself (demo/, platform/, glext/, geometry/, image/).
# It sees the GL 1.1 header only; the extensions' names and types come from glext/.
# On Linux the port stands in for the Windows headers and libraries.
function(lumivane_program_library target)
  add_library(${target} STATIC ${ARGN})
  lumivane_warnings(${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  lumivane_arithmetic(${target})
  # Keep the host's gl.h at 1.1 plus what the program declares itself.
  target_compile_definitions(${target} PUBLIC GL_GLEXT_LEGACY GL_ARB_multitexture=1)
  if(WIN32)
    target_link_libraries(${target} PUBLIC opengl32 glu32 gdi32 user32 winmm)
  else()
    target_link_libraries(${target} PUBLIC lumivane_port)
  endif()
endfunction()

# A GoogleTest executable registered with CTest.
# lumivane_test(NAME name SOURCES ... LIBS ... [LABELS display ...])
function(lumivane_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${T_NAME} ${T_SOURCES})
  lumivane_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# A libFuzzer target with a short smoke run under CTest.
# lumivane_fuzzer(NAME name SOURCES ... LIBS ... [SEEDS seed-writer-target])
# The seed writer is an executable that writes its seed files into the directory given as argv[1].
function(lumivane_fuzzer)
  cmake_parse_arguments(F "" "NAME;SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMIVANE_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  set(seeds "")
  if(F_SEEDS)
    set(seeds $<TARGET_FILE:${F_SEEDS}>)
  endif()
  add_test(NAME ${F_NAME}_smoke
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz-run $<TARGET_FILE:${F_NAME}>
                   ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_corpus ${LUMIVANE_FUZZ_SECONDS} ${seeds}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${F_NAME}_smoke PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
