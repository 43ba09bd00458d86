// Bytes decoded into a consistent texture shader configuration, drawn by the host and
// evaluated on the CPU; any disagreement beyond the frame buffer's precision is a crash with
// the configuration.
#include "nvgl_ts/shader_generator.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nvgl_test::ShaderHost* const host = [] {
        std::string why;
        nvgl_test::ShaderHost* h = nvgl_test::ShaderHost::Open(&why);
        if (h == nullptr) {
            std::fprintf(stderr, "no host to run on: %s\n", why.c_str());
            std::exit(1);
        }
        return h;
    }();
    static const nvgl_test::HostTargets targets = [] {
        nvgl_test::HostTargets t;
        t.rectangle = nvgl_test::ShaderHost::HasExtension("GL_ARB_texture_rectangle") ||
                      nvgl_test::ShaderHost::HasExtension("GL_NV_texture_rectangle");
        t.threeD = true;
        return t;
    }();
    fuzz::Choices choices(data, size);
    nvgl_test::ShaderCase c = nvgl_test::GenerateShaderCase(choices, targets);
    c.name = "the fuzzed case";
    std::string report;
    host->CheckResults(c, 2.0f, false, &report);
    if (!report.empty()) {
        std::fprintf(stderr, "%s", report.c_str());
        std::abort();
    }
    return 0;
}
