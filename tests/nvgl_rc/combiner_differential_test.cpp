// Seeded combiner set-ups (the fuzzer's cases, a fixed number of them) drawn by the host
// and evaluated on the CPU.
#include "nvgl_rc/combiner_generator.h"

#include <memory>
#include <set>

namespace {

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

} // namespace
