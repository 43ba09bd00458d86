// Draw-time work of the register combiners: keep the host's fragment program in step with the
// combiner state, lazily. A draw with nothing changed costs one flag test.
#include "common/trace.h"
#include "nvgl/combiners/combiners.h"

#include <cstring>
#include <new>

namespace nvgl::rc {
namespace {

// Past this many programs the cache starts again (a program cycling through unbounded states
// must not grow without limit).
constexpr size_t kMaxCachedPrograms = 512;

// What the vertex stage promises, from the results it leaves at (0, 0, 0, 1).
uint32_t Delivery(uint64_t unwritten) {
    uint32_t d = 0;
    const auto all = [unwritten](int shift, uint64_t bits) {
        return ((unwritten >> shift) & bits) == bits;
    };
    if (all(kReadPrimary, 0x7))
        d |= kPrimaryRGBZero;
    if (all(kReadPrimary, 0x8))
        d |= kPrimaryAlphaOne;
    if (all(kReadSecondary, 0x7))
        d |= kSecondaryRGBZero;
    if (all(kReadSecondary, 0x8))
        d |= kSecondaryAlphaOne;
    for (int u = 0; u < kMaxTextureRegisters; ++u) {
        if (all(kReadTexCoord0 + 4 * u, 0x8))
            d |= kTexCoordQOne << u;
    }
    return d;
}

void SetHostFragmentProgram(Combiners& s, bool on) {
    if (s.hostFPEnabled == int(on))
        return;
    if (on) {
        Host().Enable(GL_FRAGMENT_PROGRAM_ARB);
    } else {
        Host().Disable(GL_FRAGMENT_PROGRAM_ARB);
    }
    s.hostFPEnabled = on;
}

void BindOurs(Combiners& s, GLuint program) {
    const HostProcs& procs = Procs();
    if (!s.hostBindsOurs) {
        if (!s.appProgramKnown)
            procs.GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &s.appProgram);
        s.appProgramKnown = true;
        s.hostBindsOurs = true;
    }
    procs.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    s.ourBoundProgram = program;
}

GLuint Compile(Combiners& s, const ProgramKey& key) {
    const HostProcs& procs = Procs();
    if (s.programs.Size() >= kMaxCachedPrograms) {
        s.programs.Clear([&procs](GLuint p) { procs.DeleteProgramsARB(1, &p); });
        s.programReads.clear();
        s.ourBoundProgram = 0;
        s.constantsFor = 0;
    }
    uint64_t reads = 0;
    const std::string text = GenerateProgram(key, &reads);
    // Keep the application's pending errors; the compile's own are ours to discard.
    DrainHostErrors();
    GLuint program = 0;
    procs.GenProgramsARB(1, &program);
    BindOurs(s, program);
    procs.ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                           GLsizei(text.size()), text.data());
    GLint errorAt = -1;
    Host().GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
    for (int i = 0; i < 16 && Host().GetError() != GL_NO_ERROR; ++i) {
    }
    if (errorAt != -1) {
        const GLubyte* why = Host().GetString(GL_PROGRAM_ERROR_STRING_ARB);
        port::Report(port::Layer::nvgl, "the host refused a combiner program at %d: %s", errorAt,
                     why != nullptr ? reinterpret_cast<const char*>(why) : "");
        procs.DeleteProgramsARB(1, &program);
        s.ourBoundProgram = 0;
        // The state cannot be carried out here: the GL's word for an implementation's
        // resources running out.
        RaiseError(GL_OUT_OF_MEMORY);
        return 0;
    }
    CountProgramCompiled();
    try {
        s.programs.Insert(key, program);
        // What the vertex program must deliver for it: no more, since a raster position is
        // prepared on its own and has every result delivered.
        s.programReads[program] = reads;
    } catch (const std::bad_alloc&) {
        procs.DeleteProgramsARB(1, &program);
        s.ourBoundProgram = 0;
        throw;
    }
    return program;
}

// Neither the combiners' program nor the shaders': the application's fragment program, or
// the host's fixed function.
void HostFragmentPath(Combiners& s) {
    if (s.hostBindsOurs) {
        Procs().BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(s.appProgram));
        s.hostBindsOurs = false;
        s.ourBoundProgram = 0;
    }
    SetHostFragmentProgram(s, s.appFragmentProgram);
}

// Once anything it depends on changed. False refuses the draw: there was no memory for the
// state's program.
bool Sync(Combiners& s) {
    s.syncNeeded = false;
    // An application's own fragment program takes precedence over the combiners and the
    // texture shaders, as on the drivers that offer both.
    const bool shaders = s.shaders != nullptr && ts::Enabled(*s.shaders);
    // Textures the host stores converted mean what they say with the shaders off too: the
    // units that hold them are decoded by the program, the combiners' or the environment's.
    const bool converted = !shaders && s.shaders != nullptr && ts::ImagesConverted(*s.shaders);
    if ((!s.state.enabled && !shaders && !converted) || s.appFragmentProgram) {
        HostFragmentPath(s);
        return true;
    }
    // The key says whether the combiners are on: a key made for the other way is made again.
    if (s.keyDirty || (s.currentProgram == 0 && !s.hostTexturing) ||
        s.keyCombiners != s.state.enabled) {
        ts::ProgramKey shaderKey;
        if (shaders || converted) {
            ts::MakeKey(*s.shaders, s.host.activeKnown ? s.host.activeUnit : -1, s.state.enabled,
                        &shaderKey);
        }
        s.keyCombiners = s.state.enabled;
        s.hostTexturing = !s.state.enabled && !shaderKey.enabled && !shaderKey.conventional;
        if (s.hostTexturing) {
            // No unit the program would carry out holds a converted texture: the host's own.
            s.keyDirty = false;
            HostFragmentPath(s);
            return true;
        }
        ProgramKey key;
        if (!s.state.enabled) {
            MakeEnvironmentKey(shaderKey, CurrentFog(s), &key);
        } else {
            RefreshTextures(s, TextureUnitsRead(s.state));
            uint8_t targets[kMaxTextureRegisters];
            for (int u = 0; u < kMaxTextureRegisters; ++u)
                targets[u] = ResolveTarget(s.host.texTargets[u]);
            MakeKey(s.state, targets, ReadsFogAlpha(s.state) ? CurrentFog(s) : kFogOne, &key,
                    s.host.texKinds, s.vertexDelivery, shaders || converted ? &shaderKey : nullptr);
        }
        GLuint program = s.programs.Find(key);
        const bool refusedBefore = s.hasRefusedKey && key == s.refusedKey;
        try {
            if (program == 0 && !refusedBefore) {
                program = Compile(s, key);
                if (program == 0) {
                    s.refusedKey = key;
                    s.hasRefusedKey = true;
                }
            }
        } catch (const std::bad_alloc&) {
            // No program for this state: the draw is refused, and the next one tries again.
            s.syncNeeded = true;
            RaiseError(GL_OUT_OF_MEMORY);
            return false;
        }
        s.currentProgram = program;
        s.currentReads = program != 0 ? s.programReads[program] : kAllVertexResults;
        s.keyDirty = false;
    } else if (s.hostTexturing) {
        HostFragmentPath(s);
        return true;
    }
    if (s.currentProgram == 0) { // the host refused it: draw as if the combiners were off
        SetHostFragmentProgram(s, s.appFragmentProgram);
        return true;
    }
    if (!s.hostBindsOurs || s.ourBoundProgram != s.currentProgram)
        BindOurs(s, s.currentProgram);
    SetHostFragmentProgram(s, true);
    if (shaders) {
        ts::SendConstants(*s.shaders, s.currentProgram, s.constantsFor != s.currentProgram,
                          Procs().ProgramLocalParameter4fvARB);
    }
    if (s.constantsDirty || s.constantsFor != s.currentProgram) {
        const HostProcs& procs = Procs();
        // A program that has them already is sent only the colours that changed.
        for (int i = 0; i < 2; ++i) {
            if (s.constantsFor == s.currentProgram &&
                std::memcmp(s.constantsSent[i], s.state.constant[i], sizeof s.constantsSent[i]) ==
                    0)
                continue;
            procs.ProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(i),
                                              s.state.constant[i]);
            std::memcpy(s.constantsSent[i], s.state.constant[i], sizeof s.constantsSent[i]);
        }
        if (s.state.perStageConstants) {
            for (int i = 0; i < s.state.numGeneral; ++i) {
                for (int k = 0; k < 2; ++k) {
                    procs.ProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB,
                                                      GLuint(StageConstantLocal(i, k)),
                                                      s.state.stageConstant[i][k]);
                }
            }
        }
        s.constantsFor = s.currentProgram;
        s.constantsDirty = false;
    }
    return true;
}

} // namespace

bool PrepareDraw(Combiners& s, uint64_t unwritten, uint64_t* reads) {
    if (s.state.enabled) {
        // The fragment program leaves out what the vertex stage delivers as constants.
        const uint32_t delivered = unwritten != 0 ? Delivery(unwritten) : 0;
        if (delivered != s.vertexDelivery) {
            s.vertexDelivery = delivered;
            s.Changed();
        }
    }
    if (s.syncNeeded && !Sync(s))
        return false;
    if (s.state.enabled && s.currentProgram != 0)
        *reads = s.currentReads;
    return true;
}

} // namespace nvgl::rc
