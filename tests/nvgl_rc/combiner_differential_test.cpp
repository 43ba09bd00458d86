// Seeded combiner set-ups (the fuzzer's cases, a fixed number of them) drawn by the host
// and evaluated on the CPU.
#include "nvgl_rc/combiner_generator.h"

#include "nvgl/combiners/program.h"

#include <memory>
#include <set>

namespace {

// The set-ups of `count` seeds from `first` on.
std::vector<nvgl_rc_gen::Setup> Seeded(uint32_t first, uint32_t count, int units) {
    std::vector<nvgl_rc_gen::Setup> setups;
    for (uint32_t seed = first; seed < first + count; ++seed) {
        const std::vector<uint8_t> bytes = fuzz::SeedBytes(seed);
        fuzz::Choices choices(bytes.data(), bytes.size());
        setups.push_back(nvgl_rc_gen::Generate(choices, units));
    }
    return setups;
}

TEST(CombinerDifferential, SeededSetUpsMatchTheReference) {
    std::string why;
    std::unique_ptr<nvgl_rc_gen::HostRun> run(nvgl_rc_gen::HostRun::Open(&why));
    ASSERT_TRUE(run) << why;
    std::vector<nvgl_rc_gen::Setup> setups;
    std::set<int> kinds, stages;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        const std::vector<uint8_t> bytes = fuzz::SeedBytes(seed);
        fuzz::Choices choices(bytes.data(), bytes.size());
        setups.push_back(nvgl_rc_gen::Generate(choices, run->Units()));
        stages.insert(setups.back().stages);
        for (int u = 0; u < run->Units(); ++u)
            kinds.insert(setups.back().texture[u].kind);
    }
    EXPECT_EQ(run->Check(setups), "");
    EXPECT_EQ(kinds.size(), size_t(nvgl_rc_gen::kKinds));
    EXPECT_EQ(stages.size(), 8u);
}

// More distinct set-ups in one context than the port keeps programs for: the cache starts
// again in the middle of a frame, deleting the host programs it held (the bound one, and
// those of draws the host may not have carried out yet), and every set-up still draws as
// the reference says, before and after.
TEST(CombinerDifferential, SetUpsPastTheProgramCacheMatchTheReference) {
    std::string why;
    std::unique_ptr<nvgl_rc_gen::HostRun> run(nvgl_rc_gen::HostRun::Open(&why));
    ASSERT_TRUE(run) << why;
    const uint64_t compiledBefore = nvgl::rc::ProgramsCompiled();
    // Each seed's set-up compiles a program of its own: a short first frame puts the 513th
    // in the middle of the third.
    const uint32_t full = uint32_t(nvgl_test::kSize * nvgl_test::kSize);
    uint32_t seed = 1000;
    for (const uint32_t count : {full / 2, full, full}) {
        EXPECT_EQ(run->Check(Seeded(seed, count, run->Units())), "") << "seeds from " << seed;
        seed += count;
    }
    EXPECT_GT(nvgl::rc::ProgramsCompiled() - compiledBefore, 512u)
        << "the set-ups did not fill the program cache";
}

} // namespace
