// Writes the assembler fuzzer's seed corpus into the directory argv[1]: valid and broken
// programs of both kinds, the demo's kind among them.
#include "nvgl_vp/sample_programs.h"

#include <cstdio>
#include <string>

// Turns the array of programs into one file per entry, seed0, seed1 and so on in array order, each
// holding the kind byte followed by the program text with no terminator added. The directory has
// to exist beforehand, since fopen creates none. The first file that cannot be opened or fully
// written ends the run with status 1, leaving the earlier files in place.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 1;
    }
    // The first byte picks the kind in the fuzzer: 'V' vertex program, 'S' state program.
    const std::string seeds[] = {
        std::string("V") + nvgl_vp_samples::kDemoProgram,
        std::string("S") + nvgl_vp_samples::kStateProgram,
        "V!!VP1.0\nARL A0.x, v[1].x;\nMOV o[HPOS], c[A0.x + 4];\nLIT R1, -c[A0.x-2].wzyx;\n"
        "EXP R2, R1.y;\nLOG R3.xyw, R2.z;\nRCP o[COL0].w, R3.x;\nRSQ o[TEX7].x, -R3.y;\n"
        "MAD o[BFC0], v[NRML], c[A0.x+1], R2;\nDST o[PSIZ], R1, R2;\nMIN o[FOGC].x, R1, R3;\n"
        "MAX R11, R1, v[NRML];\nSLT o[COL1], R2, R3;\nSGE o[BFC1], c[95], R11;\nEND\n",
        "V!!VP1.0 MOV o [ HPOS ] . x y , - v [ 0 ] . x y z w ;\r# comment\rEND",
        "V!!VP1.0\nADD o[HPOS], c[0], c[1];\nEND",
        "V!!VP1.0\nMOV o[HPOS], v[0]\nEND",
        "V!!VP1.0\nMOV o[HPOS].yx, c[A0.x+64];\nEND",
        "S!!VSP1.0\nMOV c[0], v[1];\nEND",
        "V!!VP1.1\nARL A0.x, +v[1].x;\nDPH o[HPOS], v[0], c[A0.x + 4];\nRCC R1, -c[3].w;\n"
        "SUB R2, R1, v[0].wzyx;\nABS o[COL0], -R2;\nSLT o[TEX0], R2, -R1;\nEND\n",
        "V!!VP1.1 OPTION NV_position_invariant;\nMOV o[COL0], v[COL0];\nSGE o[TEX1].xy, v[0], "
        "c[1];\nEND",
        "V!!VP1.1\nOPTION NV_position_invariant;\nMOV o[HPOS], v[0];\nEND",
        "V",
    };
    int n = 0;
    for (const std::string& s : seeds) {
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
        // Binary mode keeps the bytes as listed, so the carriage returns and newlines in the seeds
        // are not translated on platforms that would do so.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            std::perror(path.c_str());
            return 1;
        }
        bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
        // fclose comes first in the expression so that the file is closed even after a short
        // write; buffered bytes may also fail only at this point.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
