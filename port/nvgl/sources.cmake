# The emulation's sources by layer, the same files on every system; each system adds its host
# layer (host/linux/ or host/windows/). The port's diagnostics channel goes with them.
set(NVGL_ROOT ${CMAKE_CURRENT_LIST_DIR})
set(NVGL_TRACE_SOURCES ${NVGL_ROOT}/../common/trace.cpp)
set(NVGL_VP_SOURCES
  ${NVGL_ROOT}/vertex_program/assembler.cpp
  ${NVGL_ROOT}/vertex_program/interpreter.cpp
  ${NVGL_ROOT}/vertex_program/translator.cpp)
set(NVGL_VP_GL_SOURCES
  ${NVGL_ROOT}/vertex_program/state.cpp
  ${NVGL_ROOT}/vertex_program/sync.cpp
  ${NVGL_ROOT}/vertex_program/entry_points.cpp
  ${NVGL_ROOT}/vertex_program/evaluators.cpp)
set(NVGL_RC_SOURCES
  ${NVGL_ROOT}/combiners/state.cpp
  ${NVGL_ROOT}/combiners/program.cpp
  ${NVGL_ROOT}/texture_shader/program.cpp
  ${NVGL_ROOT}/combiners/host_shadow.cpp
  ${NVGL_ROOT}/combiners/sync.cpp
  ${NVGL_ROOT}/combiners/entry_points.cpp
  ${NVGL_ROOT}/combiners/fragment_program_calls.cpp
  ${NVGL_ROOT}/texture_shader/state.cpp
  ${NVGL_ROOT}/texture_shader/entry_points.cpp
  ${NVGL_ROOT}/texture_shader/formats.cpp
  ${NVGL_ROOT}/texture_shader/consistency.cpp)
set(NVGL_CORE_SOURCES
  ${NVGL_ROOT}/core/core.cpp
  ${NVGL_ROOT}/core/host_tables.cpp
  ${NVGL_ROOT}/core/interpose.cpp
  ${NVGL_ROOT}/core/texture_commands.cpp
  ${NVGL_ROOT}/core/interposed_names.cpp
  ${NVGL_ROOT}/core/attrib_stacks.cpp
  ${NVGL_ROOT}/core/draw_sync.cpp
  ${NVGL_ROOT}/core/extension_draws.cpp
  ${NVGL_ROOT}/core/display_lists.cpp
  ${NVGL_ROOT}/core/conventional.cpp
  ${NVGL_ROOT}/core/evaluators.cpp
  ${NVGL_ROOT}/vertex_array_range/state.cpp
  ${NVGL_ROOT}/vertex_array_range/memory.cpp
  ${NVGL_ROOT}/fence/fences.cpp)
set(NVGL_ALL_SOURCES ${NVGL_TRACE_SOURCES} ${NVGL_VP_SOURCES} ${NVGL_VP_GL_SOURCES}
    ${NVGL_RC_SOURCES} ${NVGL_CORE_SOURCES})
