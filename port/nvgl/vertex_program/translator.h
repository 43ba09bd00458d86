// Turns a parsed NV vertex program into the text of an equivalent ARB vertex program.
// Pure: no GL calls. A program is translated once per configuration that changes the text
// (tracked matrices, which attributes come from generic arrays).
#ifndef LUMIVANE_NVGL_VERTEX_PROGRAM_TRANSLATOR_H
#define LUMIVANE_NVGL_VERTEX_PROGRAM_TRANSLATOR_H

#include "nvgl/vertex_program/program.h"

#include <cstdint>
#include <string>

namespace nvgl::vp {

constexpr int kTrackSlots = kParamCount / 4;

// What a group of four parameters tracks, in the host's terms.
enum TrackCode : uint8_t {
    kTrackNone = 0,
    kTrackModelview = 1,
    kTrackProjection = 2,
    kTrackModelviewProjection = 3,
    kTrackTexture0 = 8,  // + unit, 0..7
    kTrackProgram0 = 16, // + i: the host's program matrix i, 0..7
};
enum TrackTransform : uint8_t {
    kIdentity = 0,
    kInverse = 1,
    kTranspose = 2,
    kInverseTranspose = 3
};

struct TranslationKey {
    uint8_t track[kTrackSlots] = {};
    uint8_t transform[kTrackSlots] = {};
    uint16_t genericArrays = 0; // v[i] read from generic attribute i instead of its alias
    // Components of the results (four bits, x to w, per Output) the program never writes and
    // the next stage reads: these are set to their initial values first, the rest left out.
    uint64_t initialised = ~uint64_t(0);
    // The program's writes of o[PSIZ] are kept: it writes them and the program point size is
    // enabled. Left out otherwise, so that the point size state applies on every host (some
    // take result.pointsize even with the host's enable off).
    bool pointSize = false;

    bool operator==(const TranslationKey& o) const;
};

// The ARB program text. Parameters c[i] that are not bound to host matrix state come from
// program.local[i]; *uploadedSlots (bit per group of four) receives the tracked groups that
// the caller must upload as locals itself (a relatively addressed array may not bind the same
// host matrix twice, so the second binding is served from locals).
std::string Translate(const Program& program, const TranslationKey& key, uint32_t* uploadedSlots);

} // namespace nvgl::vp

#endif
