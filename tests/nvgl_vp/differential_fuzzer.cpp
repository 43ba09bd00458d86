// Bytes decoded into a valid program and its inputs, run through the interpreter and the
// host; any disagreement beyond what the extension leaves open is a crash with the case.
#include "nvgl_vp/differential.h"
#include "nvgl_vp/program_generator.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nvgl_vp_diff::HostRun* const run = [] {
        std::string why;
        nvgl_vp_diff::HostRun* r = nvgl_vp_diff::HostRun::Open(&why);
        if (!r) {
            std::fprintf(stderr, "no host to run on: %s\n", why.c_str());
            std::exit(1);
        }
        return r;
    }();
    fuzz::Choices choices(data, size);
    const std::string report = run->Check({nvgl_vp_gen::Generate(choices)});
    if (!report.empty()) {
        std::fprintf(stderr, "%s", report.c_str());
        std::abort();
    }
    return 0;
}
