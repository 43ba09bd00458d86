// The tests' own core under the vertex program side: real host entry points, but errors
// and display-list recording kept where the tests can see them.
#ifndef LUMIVANE_TESTS_NVGL_VP_FAKE_CORE_H
#define LUMIVANE_TESTS_NVGL_VP_FAKE_CORE_H

#include <GL/gl.h>

#include <functional>
#include <vector>

namespace fake_core {

// Errors raised through nvgl::RaiseError since the last call, oldest first.
std::vector<GLenum> TakeErrors();

// While compiling, RecordInList keeps the commands here instead of the host's list.
struct List {
    bool compiling = false;
    bool execute = false; // GL_COMPILE_AND_EXECUTE
    std::vector<std::function<void()>> commands;
};
List& CurrentList();

// What nvgl::InsideBeginEnd answers.
bool& InsideBeginEnd();
void Replay();

// Forgets the vertex program state, the list and the errors: a new context starts.
void ResetState();

} // namespace fake_core

#endif
