// Any bytes are either loaded or refused with a position inside the text; a loaded program
// also runs through the interpreter and the translator.
#include "nvgl/vertex_program/assembler.h"
#include "nvgl/vertex_program/interpreter.h"
#include "nvgl/vertex_program/translator.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    nvgl::vp::ProgramKind kind =
        data[0] == 'S' ? nvgl::vp::ProgramKind::State : nvgl::vp::ProgramKind::Vertex;
    // An exact copy, so that reading past the end is caught.
    std::vector<uint8_t> text(data + 1, data + size);
    nvgl::vp::Program program;
    int position = 0;
    bool ok = nvgl::vp::Assemble(text.data(), text.size(), kind, &program, &position);
    if (ok != (position == -1))
        std::abort();
    if (!ok && (position < 0 || static_cast<size_t>(position) > text.size()))
        std::abort();
    if (!ok)
        return 0;
    if (program.code.empty() || program.code.size() > 128)
        std::abort();
    float attribs[16][4] = {};
    float params[96][4] = {};
    float outputs[15][4];
    for (int i = 0; i < 16; ++i)
        attribs[i][0] = static_cast<float>(i) - 7.5f;
    nvgl::vp::Execute(program, attribs, params,
                      kind == nvgl::vp::ProgramKind::Vertex ? outputs : nullptr);
    if (kind == nvgl::vp::ProgramKind::Vertex) {
        nvgl::vp::TranslationKey key;
        key.track[0] = nvgl::vp::kTrackModelviewProjection;
        key.track[1] = nvgl::vp::kTrackModelviewProjection;
        std::string arb = nvgl::vp::Translate(program, key, nullptr);
        if (arb.compare(0, 10, "!!ARBvp1.0") != 0)
            std::abort();
    }
    return 0;
}
