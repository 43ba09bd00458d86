# The tests' own core under the port's vertex program state and entry points (objects, so
# that the static library after them finds the core it calls). The tests and the vertex
# program benchmark both use it.
if(NOT TARGET nvgl_vp_fake_core)
  add_library(nvgl_vp_fake_core OBJECT ${CMAKE_CURRENT_LIST_DIR}/fake_core.cpp)
  lumivane_warnings(nvgl_vp_fake_core)
  target_include_directories(nvgl_vp_fake_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(nvgl_vp_fake_core PUBLIC lumivane_nvgl_vp_gl X11::X11)
endif()
