#include "glext/extension_search.h"

#include <gtest/gtest.h>

namespace {

struct SearchCase {
    const char* extensions;
    const char* name;
    bool found;
};

TEST(ExtensionSearch, MatchesWholeTokensOnly) {
    const SearchCase cases[] = {
        {"GL_ARB_multitexture GL_NV_vertex_program", "GL_NV_vertex_program", true},
        {"GL_NV_vertex_program GL_ARB_multitexture", "GL_NV_vertex_program", true},
        {"GL_A GL_NV_register_combiners GL_B", "GL_NV_register_combiners", true},
        // A trailing space, as many drivers leave, and the name as the very last token.
        {"GL_ARB_multitexture GL_EXT_texture_edge_clamp ", "GL_EXT_texture_edge_clamp", true},
        {"GL_EXT_texture_edge_clamp", "GL_EXT_texture_edge_clamp", true},
        // A longer token that begins with the name is another extension.
        {"GL_ARB_multitexture GL_NV_vertex_program1_1", "GL_NV_vertex_program", false},
        {"GL_NV_vertex_program1_1 ", "GL_NV_vertex_program", false},
        {"GL_NV_register_combiners2", "GL_NV_register_combiners", false},
        {"GL_NV_register_combiners2 GL_NV_register_combiners", "GL_NV_register_combiners", true},
        // A token that is the tail of the name, or the name's own beginning.
        {"vertex_program GL_NV_vertex", "GL_NV_vertex_program", false},
        {"GL_NV_vertex_progra", "GL_NV_vertex_program", false},
        // Empty tokens between doubled spaces do not disturb the search.
        {"GL_A  GL_EXT_compiled_vertex_array", "GL_EXT_compiled_vertex_array", true},
        {"", "GL_ARB_multitexture", false},
        {" ", "GL_ARB_multitexture", false},
        {nullptr, "GL_ARB_multitexture", false},
    };
    for (const SearchCase& c : cases) {
        EXPECT_EQ(IsExtensionInString(c.extensions, c.name), c.found)
            << "\"" << (c.extensions ? c.extensions : "(null)") << "\" for " << c.name;
    }
}

} // namespace
