# The emulation's sources, the same files on every system; each system adds its host layer
# (host/linux/ or host/windows/).
set(NVGL_SOURCES
  core/core.cpp
  core/host_tables.cpp
  core/interpose.cpp
  core/display_lists.cpp
  combiners/state.cpp
  combiners/program.cpp
  combiners/sync.cpp
  combiners/entry_points.cpp
  combiners/fragment_program_calls.cpp
  vertex_program/assembler.cpp
  vertex_program/interpreter.cpp
  vertex_program/translator.cpp
  vertex_program/state.cpp
  vertex_program/entry_points.cpp)
list(TRANSFORM NVGL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
