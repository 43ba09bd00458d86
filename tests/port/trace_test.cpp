// The port's diagnostics channel: which layers LUMIVANE_PORT_DEBUG names, and that a refusal
// writes its line only when its layer is traced.
#include <gtest/gtest.h>

#include "common/trace.h"
#include "support/session.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
// The enumerator's value is the shift, so a set of layers is a plain unsigned mask that can be
// built with | and compared with ==.
const unsigned win32 = 1u << unsigned(port::Layer::win32);
const unsigned wgl = 1u << unsigned(port::Layer::wgl);
const unsigned nvgl = 1u << unsigned(port::Layer::nvgl);

// ParseTracedLayers returns the mask and counts the names it does not know through its second
// argument. Case, spaces around a name and empty items do not matter: " WGL , Win32 ," gives two
// bits and no unknowns. Names are matched whole, so "win32wgl" counts as one unknown and sets no
// bit.
TEST(PortTrace, NamesTheLayersOfTheVariable) {
    const struct {
        const char* value;
        unsigned layers;
        int unknown;
    } cases[] = {
        {nullptr, 0, 0},
        {"", 0, 0},
        {"win32", win32, 0},
        {"wgl,nvgl", wgl | nvgl, 0},
        {" WGL , Win32 ,", wgl | win32, 0},
        {"all", win32 | wgl | nvgl, 0},
        {"nvgl,all", win32 | wgl | nvgl, 0},
        {"gl,win", 0, 2},
        {"win32,x11", win32, 1},
        {"win32wgl", 0, 1},
    };
    for (const auto& c : cases) {
        // Starts at a count that no row expects, so a parse that leaves it unwritten fails even
        // where 0 is wanted.
        int unknown = -1;
        EXPECT_EQ(port::ParseTracedLayers(c.value, &unknown), c.layers)
            << (c.value ? c.value : "(unset)");
        EXPECT_EQ(unknown, c.unknown) << (c.value ? c.value : "(unset)");
    }
}

// Runs the refusal program on one case with the variable set (or unset when null); gives
// its exit status and what it wrote to standard error.
// `environment` goes before the program (NAME=value ...).
int RunRefusal(const char* refusal, const char* debug, std::string& errors,
               const std::string& environment = "") {
    // The refusal program has to be built into the same directory as this test.
    const std::string program = testing_support::ExecutableDirectory() + "/port_refusal_program";
    // A null `debug` takes the variable out of the inherited environment, while "" sets it to an
    // empty value. The value goes between single quotes, so it must not contain one.
    std::string command = debug != nullptr ? std::string("LUMIVANE_PORT_DEBUG='") + debug + "'"
                                           : std::string("env -u LUMIVANE_PORT_DEBUG");
    // `environment` is pasted in unquoted, and the shell splits it into separate assignments for
    // env. A value with a space in it therefore has to bring its own quotes, as one row of the
    // range and fence test does.
    command = "env " + environment + " " + command;
    // The order of the redirections matters: standard error takes over the pipe first, then
    // standard output goes to /dev/null. The other way round, both would be discarded.
    command += " '" + program + "' " + refusal + " 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[512];
    errors.clear();
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        errors.append(buffer, n);
    const int status = pclose(pipe);
    // A program ended by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Five runs for a refusal: its own layer, "all", then the variable unset, empty and naming other
// layers. The exit status must be 0 in all five, because tracing may change what is said but not
// what is refused.
TEST(PortTrace, ARefusalIsSaidOnlyWhenItsLayerIsTraced) {
    const struct {
        const char* refusal;
        const char* line; // what the traced run writes
        const char* otherLayers;
    } cases[] = {
        {"child-window", "lumivane-port[win32]: CreateWindowEx: only top-level windows",
         "wgl,nvgl"},
        {"atom-class-name", "lumivane-port[win32]: RegisterClass: class atom 49153", "wgl"},
        {"colour-index-format",
         "lumivane-port[wgl]: ChoosePixelFormat: colour-index formats are not supported",
         "win32,nvgl"},
        {"context-without-format",
         "lumivane-port[wgl]: wglCreateContext: the device context has no pixel format yet",
         "nvgl"},
        {"wrong-program-target", "lumivane-port[nvgl]: a call refused with GL_INVALID_ENUM",
         "win32,wgl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        // "lumivane-port[" is 14 characters long, so the layer's name starts at index 14. With
        // "lumivane-port[win32]" the bracket closes at 19, which leaves 5 characters: win32.
        const std::string layer =
            std::string(c.line).substr(14, std::string(c.line).find(']') - 14);
        std::string errors;
        for (const char* debug : {layer.c_str(), "all"}) {
            ASSERT_EQ(RunRefusal(c.refusal, debug, errors), 0) << errors;
            EXPECT_NE(errors.find(std::string(c.line)), std::string::npos)
                << debug << ": " << errors;
        }
        for (const char* debug : {static_cast<const char*>(nullptr), "", c.otherLayers}) {
            ASSERT_EQ(RunRefusal(c.refusal, debug, errors), 0) << errors;
            // Searches for the layer's prefix instead of the whole line, so that any other message
            // of that layer fails too. Lines of the layers that are traced may appear.
            EXPECT_EQ(errors.find("lumivane-port[" + layer + "]"), std::string::npos)
                << (debug ? debug : "(unset)") << ": " << errors;
        }
    }
}

TEST(PortTrace, SaysWhyAContextGoesWithoutTheRangeOrTheFences) {
    const struct {
        const char* environment;
        std::vector<const char*> lines;
    } cases[] = {
        {"",
         {"emulating GL_NV_vertex_array_range\n", "emulating GL_NV_vertex_array_range2\n",
          "emulating GL_NV_fence\n", "fences over the host's sync objects\n"}},
        {"MESA_EXTENSION_OVERRIDE=-GL_NV_fence",
         {"emulating GL_NV_vertex_array_range\n",
          "not emulating GL_NV_fence: MESA_EXTENSION_OVERRIDE takes it out\n"}},
        {"MESA_EXTENSION_OVERRIDE=-GL_NV_vertex_array_range",
         {"not emulating GL_NV_vertex_array_range: MESA_EXTENSION_OVERRIDE takes it out\n",
          "not emulating GL_NV_vertex_array_range2: it goes with GL_NV_vertex_array_range\n",
          "emulating GL_NV_fence\n"}},
        {"MESA_EXTENSION_OVERRIDE=-GL_NV_vertex_array_range2",
         {"emulating GL_NV_vertex_array_range\n",
          "not emulating GL_NV_vertex_array_range2: MESA_EXTENSION_OVERRIDE takes it out\n"}},
        {"MESA_GL_VERSION_OVERRIDE=2.1 MESA_EXTENSION_OVERRIDE=-GL_ARB_sync",
         {"fences over glFinish: the host has no sync objects\n"}},
        {"'MESA_EXTENSION_OVERRIDE=-GL_ARB_vertex_program -GL_ARB_fragment_program'",
         {"not emulating GL_NV_vertex_array_range: the host lacks GL_ARB_vertex_program or "
          "GL_ARB_fragment_program\n",
          "not emulating GL_NV_fence: the host lacks GL_ARB_vertex_program or "
          "GL_ARB_fragment_program\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        std::string errors;
        // Without the program extensions the program's own case fails; its lines are said.
        RunRefusal("wrong-program-target", "nvgl", errors, c.environment);
        for (const char* line : c.lines) {
            // The prefix directly before the text keeps "not emulating ..." from passing for
            // "emulating ...". The newline that ends a line keeps the range2 message from passing
            // for the one about GL_NV_vertex_array_range.
            EXPECT_NE(errors.find(std::string("lumivane-port[nvgl]: ") + line), std::string::npos)
                << line << errors;
        }
    }
}

// An unknown name is reported without a layer in brackets, and it does not switch off the known
// names beside it: the win32 refusal is still traced.
TEST(PortTrace, SaysWhenTheVariableNamesNoLayer) {
    std::string errors;
    ASSERT_EQ(RunRefusal("atom-class-name", "win32,x11", errors), 0);
    EXPECT_NE(errors.find("lumivane-port: LUMIVANE_PORT_DEBUG=win32,x11 names something other"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("lumivane-port[win32]: RegisterClass"), std::string::npos) << errors;
}
} // namespace
