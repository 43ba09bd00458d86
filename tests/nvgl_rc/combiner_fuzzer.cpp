// Bytes decoded into a valid combiner set-up, drawn by the host and evaluated on the CPU;
// any disagreement beyond the frame buffer's precision is a crash with the set-up.
#include "nvgl_rc/combiner_generator.h"

#include <cstdio>
#include <cstdlib>

namespace {

// How many inputs share one host context. The driver keeps state of its own from input to
// input (compiled shader variants, the programs the port deleted, its caches and allocations),
// which piles up over a run's thousands of inputs and which no saved input replays; a fresh
// context every so often keeps it bounded. One per input would cost five times the inputs per
// second; this many cost a few percent, and stay under the port's program cache's limit (the
// differential test passes that limit in one context, deterministically).
constexpr int kInputsPerContext = 256;

nvgl_rc_gen::HostRun* OpenRun() {
    std::string why;
    nvgl_rc_gen::HostRun* run = nvgl_rc_gen::HostRun::Open(&why);
    if (run == nullptr) {
        std::fprintf(stderr, "no host to run on: %s\n", why.c_str());
        std::exit(1);
    }
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The last one lives until the process ends, as the driver's own records do.
    static nvgl_rc_gen::HostRun* run = nullptr;
    static int inputs = 0;
    if (run == nullptr || inputs == kInputsPerContext) {
        delete run; // the old context goes before the new one is made
        run = OpenRun();
        inputs = 0;
    }
    ++inputs;
    fuzz::Choices choices(data, size);
    const std::string report = run->Check({nvgl_rc_gen::Generate(choices, run->Units())});
    if (!report.empty()) {
        std::fprintf(stderr, "%s", report.c_str());
        std::abort();
    }
    return 0;
}
