// Program texts shared by the tests, the seed writer and the benchmark.
#ifndef LUMIVANE_TESTS_NVGL_VP_SAMPLE_PROGRAMS_H
#define LUMIVANE_TESTS_NVGL_VP_SAMPLE_PROGRAMS_H

namespace nvgl_vp_samples {

// The demo's kind of program: c[0..3] modelview-projection, c[4..7] the texture matrix of
// unit 0, c[8] the light's position; tangent frame in v[TEX1], v[TEX2], v[NRML].
inline const char kDemoProgram[] = "!!VP1.0\n"
                                   "# clip-space position\n"
                                   "DP4 o[HPOS].x, c[0], v[OPOS];\n"
                                   "DP4 o[HPOS].y, c[1], v[OPOS];\n"
                                   "DP4 o[HPOS].z, c[2], v[OPOS];\n"
                                   "DP4 o[HPOS].w, c[3], v[OPOS];\n"
                                   "# attenuation coordinates\n"
                                   "DP4 R0.x, c[4], v[OPOS];\n"
                                   "DP4 R0.y, c[5], v[OPOS];\n"
                                   "DP4 R0.z, c[6], v[OPOS];\n"
                                   "MOV o[TEX0].xy, R0;\n"
                                   "MOV o[TEX1].x, R0.z;\n"
                                   "MOV o[TEX2].xy, v[TEX0];\n"
                                   "# light vector in tangent space\n"
                                   "ADD R1, c[8], -v[OPOS];\n"
                                   "DP3 o[TEX3].x, v[TEX1], R1;\n"
                                   "DP3 o[TEX3].y, v[TEX2], R1;\n"
                                   "DP3 o[TEX3].z, v[NRML], R1;\n"
                                   "END\n";

inline const char kStateProgram[] = "!!VSP1.0\n"
                                    "DP3 R0.x, c[10], c[10];\n"
                                    "RSQ R0.x, R0.x;\n"
                                    "MUL c[11].xyz, c[10], R0.x;\n"
                                    "ADD c[12], v[0], -c[10];\n"
                                    "END\n";

} // namespace nvgl_vp_samples

#endif
