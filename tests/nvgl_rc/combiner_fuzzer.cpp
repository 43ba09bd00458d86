// Bytes decoded into a valid combiner set-up, drawn by the host and evaluated on the CPU;
// any disagreement beyond the frame buffer's precision is a crash with the set-up.
#include "nvgl_rc/combiner_generator.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nvgl_rc_gen::HostRun* const run = [] {
        std::string why;
        nvgl_rc_gen::HostRun* r = nvgl_rc_gen::HostRun::Open(&why);
        if (!r) {
            std::fprintf(stderr, "no host to run on: %s\n", why.c_str());
            std::exit(1);
        }
        return r;
    }();
    fuzz::Choices choices(data, size);
    const std::string report = run->Check({nvgl_rc_gen::Generate(choices, run->Units())});
    if (!report.empty()) {
        std::fprintf(stderr, "%s", report.c_str());
        std::abort();
    }
    return 0;
}
