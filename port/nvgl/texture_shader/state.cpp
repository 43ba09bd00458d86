// The texture shaders' state: the enable, each unit's TexEnv state with the texts' rules for
// what may be set where, the HILO / DSDT pixel transfer, and the attribute stack.
#include "nvgl/texture_shader/state.h"

#include "nvgl/combiners/hooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace nvgl::ts {
namespace {

// The combiners' program holds the stages: its key is made again at the next draw.
void KeyChanged(State& state) {
    // The flag is set whether or not combiners are attached, so a change made without them is
    // still seen when the key is next built.
    state.keyDirty = true;
    if (state.combiners != nullptr)
        rc::ShadersChanged(*state.combiners);
}

// Marks the unit's bit and leaves the key alone, so a new matrix, scale, bias or eye costs a
// resend in SendConstants and no new program.
void ConstantsChanged(State& state, int unit) {
    state.constantsDirty |= 1u << unit;
    if (state.combiners != nullptr)
        rc::ShaderConstantsChanged(*state.combiners);
}

// Turns a transfer enum into an index for transfer.scale or transfer.bias, relying on each group's
// enums being consecutive and in the same order: GL_LO_SCALE_NV gives 1 with isScale true,
// GL_LO_BIAS_NV gives 1 with it false. On -1 isScale is not written, so callers initialise it.
int TransferIndex(GLenum pname, bool* isScale) {
    if (pname >= GL_HI_SCALE_NV && pname <= GL_VIBRANCE_SCALE_NV) {
        *isScale = true;
        return int(pname - GL_HI_SCALE_NV);
    }
    if (pname >= GL_HI_BIAS_NV && pname <= GL_VIBRANCE_BIAS_NV) {
        *isScale = false;
        return int(pname - GL_HI_BIAS_NV);
    }
    return -1;
}

// The one value of a query of the texture shaders' own, as a double; false when not theirs.
bool QueryValue(const State& state, GLenum pname, double* value) {
    if (pname == GL_TEXTURE_SHADER_NV) {
        *value = state.enabled ? 1 : 0;
        return true;
    }
    bool isScale = false;
    const int i = TransferIndex(pname, &isScale);
    if (i < 0)
        return false;
    *value = isScale ? state.transfer.scale[i] : state.transfer.bias[i];
    return true;
}

// Rounds to nearest with halves away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN becomes 0
// and values beyond the int range are clamped first, because lround has no defined result for what
// a long cannot hold.
GLint RoundToInt(double v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    if (v <= -2147483648.0)
        return GLint(-2147483647 - 1);
    return GLint(std::lround(v));
}

bool IsCullMode(GLenum v) {
    return v == GL_LESS || v == GL_GEQUAL;
}

} // namespace

namespace {

// Counts `flags` among the members of `images`, its flag set as the records are.
bool Join(Images& images, CoreFlags& flags) try {
    // The lock covers both joining and reading the records, so no change made under the same mutex
    // can fall between the two and be missed by the new member.
    std::lock_guard<Mutex> lock(images.mutex);
    images.members.push_back(&flags);
    flags.imagesConverted = !images.textures.images.empty();
    flags.bordersKept = !images.textures.borders.empty();
    return true;
} catch (const std::bad_alloc&) {
    // Only push_back can throw bad_alloc here, and it runs before the flags are written, so a
    // failed join leaves both the member list and the flags as they were.
    return false;
}

// Removing flags that were never counted is harmless: remove finds nothing and erase gets an empty
// range. UseImages depends on this after a failed Join.
void Leave(Images& images, CoreFlags& flags) {
    std::lock_guard<Mutex> lock(images.mutex);
    auto& m = images.members;
    m.erase(std::remove(m.begin(), m.end(), &flags), m.end());
    flags.imagesConverted = false;
    flags.bordersKept = false;
}

} // namespace

Images* CreateImages() {
    return new (std::nothrow) Images;
}

// Each state using these images must have been destroyed or moved to others first, since Leave
// locks the mutex inside them.
void DestroyImages(Images* images) {
    delete images;
}

// Moves the state to images owned by the caller, which must not be null and must outlive their use
// here. The old ones are left before they are deleted, because leaving needs their mutex and
// member list.
void UseImages(State& s, Images* images) {
    Leave(*s.shared, *s.flags);
    if (s.ownsImages)
        delete s.shared;
    s.shared = images;
    s.ownsImages = false;
    if (!Join(*images, *s.flags)) {
        // Uncounted: it asks the records at every command.
        s.flags->imagesConverted = true;
        // Both flags stay true until the state leaves these images, as an uncounted member is not
        // in the list through which it could be reached.
        s.flags->bordersKept = true;
    }
    s.keyDirty = true;
}

// With null images the state makes its own and deletes them in DestroyState; otherwise they stay
// the caller's. A null return means an allocation failed, and nothing made here is left behind.
State* CreateState(Level level, rc::Combiners& combiners, CoreFlags& flags, Images* images) {
    State* state = new (std::nothrow) State;
    if (state == nullptr)
        return nullptr;
    if (images == nullptr) {
        images = new (std::nothrow) Images;
        state->ownsImages = true;
    }
    state->shared = images;
    if (images == nullptr || !Join(*images, flags)) {
        // The flags never joined at this point, so plain deletes are enough and Leave is not
        // needed. Images passed in by the caller are not deleted.
        if (state->ownsImages)
            delete images;
        delete state;
        return nullptr;
    }
    const rc::HostCopy host = rc::HostShadow(combiners);
    const int units = host.textureUnits;
    state->level = level;
    // Clamped to 0..kMaxUnits because units is the bound that later checks use before indexing the
    // per-unit arrays. With 0, SetTexEnv and GetTexEnv refuse every unit.
    state->units = units < 0 ? 0 : units > kMaxUnits ? kMaxUnits : units;
    state->hostRectangle = host.hostRectangle;
    state->hostVersion12 = HostVersionAtLeast(1, 2);
    state->hostPixelBuffers = HostVersionAtLeast(2, 1);
    state->hostCombine = HostVersionAtLeast(1, 3) || HostHasExtension("GL_ARB_texture_env_combine");
    state->combiners = &combiners;
    // Must be set before the reserve below can fail, since DestroyState dereferences flags to
    // leave the images.
    state->flags = &flags;
    try {
        // Room for 32 records up front, so pushes to that depth do not reallocate the stack.
        state->stack.reserve(32);
    } catch (const std::bad_alloc&) {
        DestroyState(state);
        return nullptr;
    }
    // Attached last, once nothing more can fail, so the combiners are not handed a state that is
    // then destroyed.
    rc::AttachShaders(combiners, state);
    return state;
}

// The flags given to CreateState must still exist here, as Leave clears them. Leaving comes before
// the images are deleted for the same reason as in UseImages.
void DestroyState(State* state) {
    if (state == nullptr)
        return;
    Leave(*state->shared, *state->flags);
    if (state->ownsImages)
        delete state->shared;
    delete state;
}

// The result says whether the cap belongs to the texture shaders, not whether anything changed.
// Setting the value it already has does not dirty the key.
bool SetEnable(State& state, GLenum cap, bool on) {
    if (cap != GL_TEXTURE_SHADER_NV)
        return false;
    if (state.enabled != on) {
        state.enabled = on;
        // Sticky: once the shaders have been on, turning them off does not clear this.
        state.everEnabled |= on;
        KeyChanged(state);
    }
    return true;
}

bool IsEnabled(const State& state, GLenum cap, GLboolean* result) {
    if (cap != GL_TEXTURE_SHADER_NV)
        return false;
    *result = state.enabled ? GL_TRUE : GL_FALSE;
    return true;
}

// In these four getters true means the pname was recognised, even if values is null and nothing is
// written. On false the caller's memory is untouched.
bool GetBooleanv(const State& state, GLenum pname, GLboolean* values) {
    double v = 0;
    if (!QueryValue(state, pname, &v))
        return false;
    if (values != nullptr)
        *values = v != 0 ? GL_TRUE : GL_FALSE;
    return true;
}
bool GetIntegerv(const State& state, GLenum pname, GLint* values) {
    double v = 0;
    if (!QueryValue(state, pname, &v))
        return false;
    // Scales and biases are rounded rather than truncated: a bias of 0.6 reads back as 1.
    if (values != nullptr)
        *values = RoundToInt(v);
    return true;
}
bool GetFloatv(const State& state, GLenum pname, GLfloat* values) {
    double v = 0;
    if (!QueryValue(state, pname, &v))
        return false;
    if (values != nullptr)
        *values = GLfloat(v);
    return true;
}
bool GetDoublev(const State& state, GLenum pname, GLdouble* values) {
    double v = 0;
    if (!QueryValue(state, pname, &v))
        return false;
    if (values != nullptr)
        *values = v;
    return true;
}

// Stores the value for later transfers. Neither the key nor the constants are marked, because the
// program depends on no transfer state.
bool PixelTransfer(State& state, GLenum pname, GLfloat value) {
    bool isScale = false;
    const int i = TransferIndex(pname, &isScale);
    if (i < 0)
        return false;
    (isScale ? state.transfer.scale : state.transfer.bias)[i] = value;
    return true;
}

// Nearly everything is saved whatever the mask says, and PopAttrib uses the saved mask to choose
// what to restore. Returns false when memory runs out, with both stacks at their old depth.
bool PushAttrib(State& state, GLbitfield mask) {
    try {
        State::Saved saved;
        saved.mask = mask;
        saved.enabled = state.enabled;
        // Copied as bytes, so UnitState must stay trivially copyable; a string or vector member
        // would break this and the copy back in PopAttrib.
        std::memcpy(static_cast<void*>(saved.unit), state.unit, sizeof saved.unit);
        std::memcpy(saved.envNone, state.envNone, sizeof saved.envNone);
        std::memcpy(saved.combineKept, state.combineKept, sizeof saved.combineKept);
        saved.transfer = state.transfer;
        if ((mask & GL_TEXTURE_BIT) && (state.flags->imagesConverted || state.flags->bordersKept))
            SaveBorders(state, saved);
        try {
            state.stack.push_back(saved);
        } catch (const std::bad_alloc&) {
            // The borders' entry has no record to own it now, so it is dropped; otherwise a later
            // pop would take the wrong entry from borderStack.
            if (saved.bordersSaved)
                state.borderStack.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void PopAttrib(State& state) {
    if (state.stack.empty())
        return;
    // A reference into the stack, so the record must stay there until the last use of saved; that
    // is why pop_back ends the function.
    const State::Saved& saved = state.stack.back();
    // The enable belongs to both attribute groups, so either bit restores it.
    if (saved.mask & (GL_TEXTURE_BIT | GL_ENABLE_BIT)) {
        if (state.enabled != saved.enabled) {
            state.enabled = saved.enabled;
            KeyChanged(state);
        }
    }
    if (saved.mask & GL_TEXTURE_BIT) {
        for (int u = 0; u < kMaxUnits; ++u) {
            // Compared before the copy below overwrites the current values. Units whose constants
            // did not change are not sent again.
            if (!(state.unit[u].constants == saved.unit[u].constants))
                ConstantsChanged(state, u);
        }
        std::memcpy(static_cast<void*>(state.unit), saved.unit, sizeof state.unit);
        std::memcpy(state.envNone, saved.envNone, sizeof state.envNone);
        // The host's pop gave back its environment of the push, NONE's COMBINE included.
        std::memcpy(state.combineKept, saved.combineKept, sizeof state.combineKept);
        NoteEnvironmentNone(state);
        // Operations, cull modes and the like are not compared with the saved ones, so the key is
        // marked even if the pop changed nothing.
        KeyChanged(state);
        // Also needed when no borders were saved but records exist now, meaning they appeared
        // between the push and the pop.
        if (saved.bordersSaved || state.flags->imagesConverted || state.flags->bordersKept)
            RestoreBorders(state, saved);
    }
    if (saved.bordersSaved)
        state.borderStack.pop_back();
    if (saved.mask & GL_PIXEL_MODE_BIT)
        state.transfer = saved.transfer;
    state.stack.pop_back();
}

bool Enabled(const State& state) {
    return state.enabled;
}

bool EverEnabled(const State& state) {
    return state.everEnabled;
}

bool ImagesConverted(const State& state) {
    // Relaxed order is enough for a lone yes or no; the load does not order access to the records
    // themselves, which the images' mutex guards.
    return state.flags->imagesConverted.load(std::memory_order_relaxed);
}

void TexturesChanged(State& state) {
    if (KeyFollowsTextures(*state.flags))
        KeyChanged(state);
}

// Call with the program already bound, since send writes to whichever one is. A different program,
// or a fresh one under the same name, holds none of our values, so all units are marked; otherwise
// just the changed ones go: a mask of 4 sends unit 2 alone.
void SendConstants(State& state, GLuint program, bool fresh,
                   PFNGLPROGRAMLOCALPARAMETER4FVARBPROC send) {
    if (fresh || program != state.constantsFor) {
        state.constantsDirty = ~0u;
        state.constantsFor = program;
    }
    if (state.constantsDirty == 0)
        return;
    for (int u = 0; u < kStages && u < state.units; ++u) {
        if ((state.constantsDirty >> u) & 1)
            UploadConstants(send, u, state.unit[u].constants);
    }
    // Bits of units beyond kStages are cleared unsent, as no stage of the program reads them.
    state.constantsDirty = 0;
}

// --- TexEnv with target TEXTURE_SHADER_NV ---

namespace {

// The operations by enum: the extension that adds them, and the lowest unit that may take
// them (those that need one, two or three earlier stages' results), and whether the last unit
// may (the two that only feed a later stage may not).
struct OperationRule {
    GLenum name;
    Level level;
    int firstUnit;
    bool lastUnit;
};
// Searched by name, so the order of rows carries no meaning. With four units, firstUnit 2 and
// lastUnit false leave GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV a single legal place, unit 2.
constexpr OperationRule kOperations[] = {
    {GL_NONE, kShader1, 0, true},
    {GL_TEXTURE_1D, kShader1, 0, true},
    {GL_TEXTURE_2D, kShader1, 0, true},
    {GL_TEXTURE_RECTANGLE_NV, kShader1, 0, true},
    {GL_TEXTURE_CUBE_MAP_ARB, kShader1, 0, true},
    {GL_PASS_THROUGH_NV, kShader1, 0, true},
    {GL_CULL_FRAGMENT_NV, kShader1, 0, true},
    {GL_OFFSET_TEXTURE_2D_NV, kShader1, 1, true},
    {GL_OFFSET_TEXTURE_2D_SCALE_NV, kShader1, 1, true},
    {GL_OFFSET_TEXTURE_RECTANGLE_NV, kShader1, 1, true},
    {GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV, kShader1, 1, true},
    {GL_DEPENDENT_AR_TEXTURE_2D_NV, kShader1, 1, true},
    {GL_DEPENDENT_GB_TEXTURE_2D_NV, kShader1, 1, true},
    {GL_DOT_PRODUCT_NV, kShader1, 1, false},
    {GL_DOT_PRODUCT_DEPTH_REPLACE_NV, kShader1, 2, true},
    {GL_DOT_PRODUCT_TEXTURE_2D_NV, kShader1, 2, true},
    {GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV, kShader1, 2, true},
    {GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, kShader1, 3, true},
    {GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV, kShader1, 2, false},
    {GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, kShader1, 3, true},
    {GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV, kShader1, 3, true},
    {GL_TEXTURE_3D, kShader2, 0, true},
    {GL_DOT_PRODUCT_TEXTURE_3D_NV, kShader2, 3, true},
    {GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV, kShader3, 1, true},
    {GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV, kShader3, 1, true},
    {GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV, kShader3, 1, true},
    {GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV, kShader3, 1, true},
    {GL_OFFSET_HILO_TEXTURE_2D_NV, kShader3, 1, true},
    {GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV, kShader3, 1, true},
    {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV, kShader3, 1, true},
    {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV, kShader3, 1, true},
    {GL_DEPENDENT_HILO_TEXTURE_2D_NV, kShader3, 1, true},
    {GL_DEPENDENT_RGB_TEXTURE_3D_NV, kShader3, 1, true},
    {GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, kShader3, 1, true},
    {GL_DOT_PRODUCT_PASS_THROUGH_NV, kShader3, 1, true},
    {GL_DOT_PRODUCT_TEXTURE_1D_NV, kShader3, 1, true},
    {GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV, kShader3, 1, true},
};

// An operation above the state's level looks the same as an unknown one, so both are refused with
// GL_INVALID_ENUM. The comparison needs Level's values to rise with the extensions.
const OperationRule* FindOperation(const State& state, GLenum name) {
    for (const OperationRule& rule : kOperations) {
        if (rule.name == name)
            return rule.level <= state.level ? &rule : nullptr;
    }
    return nullptr;
}

// An enum given through the float forms is taken as the integer it holds.
GLenum AsEnum(double v) {
    // Written as a negated range test so that NaN fails it too; converting NaN or an out-of-range
    // double to an unsigned integer is undefined. Fractions that pass are truncated.
    if (!(v >= 0 && v < 4294967296.0))
        return GLenum(0xFFFFFFFFu); // no enum: refused as one
    return GLenum(v);
}

} // namespace

// Checks a value fully before storing it, so an error leaves the unit unchanged. count only tells
// the scalar form from the vector form; v must hold as many values as TexEnvValueCount gives for
// the pname.
GLenum SetTexEnv(State& state, int activeUnit, GLenum pname, const double* v, int count) {
    if (activeUnit < 0 || activeUnit >= state.units)
        return GL_INVALID_OPERATION;
    UnitState& unit = state.unit[activeUnit];
    const bool vector = count > 1;
    switch (pname) {
    case GL_SHADER_OPERATION_NV: {
        const OperationRule* rule = FindOperation(state, AsEnum(v[0]));
        if (rule == nullptr)
            return GL_INVALID_ENUM;
        // With four units GL_DOT_PRODUCT_NV is accepted on units 1 and 2: unit 0 has no earlier
        // stage and unit 3 no later one to use its result.
        if (activeUnit < rule->firstUnit || (!rule->lastUnit && activeUnit == state.units - 1))
            return GL_INVALID_OPERATION;
        if (unit.operation != rule->name) {
            unit.operation = rule->name;
            KeyChanged(state);
        }
        return GL_NO_ERROR;
    }
    case GL_CULL_MODES_NV: {
        if (!vector)
            return GL_INVALID_ENUM;
        // Collected in a local array first, so a bad fourth mode does not leave the first three
        // stored.
        GLenum modes[4];
        for (int i = 0; i < 4; ++i) {
            modes[i] = AsEnum(v[i]);
            if (!IsCullMode(modes[i]))
                return GL_INVALID_ENUM;
        }
        if (std::memcmp(unit.cullModes, modes, sizeof modes) != 0) {
            std::memcpy(unit.cullModes, modes, sizeof modes);
            KeyChanged(state);
        }
        return GL_NO_ERROR;
    }
    case GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV: {
        const GLenum mode = AsEnum(v[0]);
        if (mode != GL_UNSIGNED_IDENTITY_NV && mode != GL_EXPAND_NORMAL_NV &&
            !(mode == GL_FORCE_BLUE_TO_ONE_NV && state.level >= kShader3)) {
            return GL_INVALID_ENUM;
        }
        if (unit.dotMapping != mode) {
            unit.dotMapping = mode;
            KeyChanged(state);
        }
        return GL_NO_ERROR;
    }
    case GL_PREVIOUS_TEXTURE_INPUT_NV: {
        const GLenum input = AsEnum(v[0]);
        if (input < GL_TEXTURE0_ARB || input >= GL_TEXTURE0_ARB + GLenum(state.units))
            return GL_INVALID_ENUM;
        // The input must be an earlier unit: on unit 2, GL_TEXTURE0_ARB and GL_TEXTURE1_ARB pass
        // and GL_TEXTURE2_ARB is an invalid operation. On unit 0 no input is accepted.
        if (int(input - GL_TEXTURE0_ARB) >= activeUnit)
            return GL_INVALID_OPERATION;
        if (unit.previous != input) {
            unit.previous = input;
            KeyChanged(state);
        }
        return GL_NO_ERROR;
    }
    case GL_OFFSET_TEXTURE_MATRIX_NV:
        if (!vector)
            return GL_INVALID_ENUM;
        // The float state is stored and marked without a comparison, as an unneeded resend is
        // cheap. No range is imposed on the values.
        for (int i = 0; i < 4; ++i)
            unit.constants.offsetMatrix[i] = float(v[i]);
        ConstantsChanged(state, activeUnit);
        return GL_NO_ERROR;
    case GL_OFFSET_TEXTURE_SCALE_NV:
        unit.constants.offsetScale = float(v[0]);
        ConstantsChanged(state, activeUnit);
        return GL_NO_ERROR;
    case GL_OFFSET_TEXTURE_BIAS_NV:
        unit.constants.offsetBias = float(v[0]);
        ConstantsChanged(state, activeUnit);
        return GL_NO_ERROR;
    case GL_CONST_EYE_NV:
        if (!vector)
            return GL_INVALID_ENUM;
        for (int i = 0; i < 3; ++i)
            unit.constants.constEye[i] = float(v[i]);
        ConstantsChanged(state, activeUnit);
        return GL_NO_ERROR;
    default:
        return GL_INVALID_ENUM;
    }
}

// Unknown names count as one value; SetTexEnv and GetTexEnv are what refuse them.
int TexEnvValueCount(GLenum pname) {
    switch (pname) {
    case GL_CULL_MODES_NV:
    case GL_OFFSET_TEXTURE_MATRIX_NV:
        return 4;
    case GL_CONST_EYE_NV:
        return 3;
    default:
        return 1;
    }
}

// Enums and floats share the double array, which holds any 32-bit enum exactly; isEnum tells the
// caller which kind it got. v needs room for four values, and on an error its contents are not
// written.
GLenum GetTexEnv(State& state, int activeUnit, GLenum pname, double* v, int* count, bool* isEnum) {
    if (activeUnit < 0 || activeUnit >= state.units)
        return GL_INVALID_OPERATION;
    const UnitState& unit = state.unit[activeUnit];
    *isEnum = true;
    *count = 1;
    switch (pname) {
    case GL_SHADER_OPERATION_NV:
        v[0] = unit.operation;
        return GL_NO_ERROR;
    case GL_CULL_MODES_NV:
        *count = 4;
        for (int i = 0; i < 4; ++i)
            v[i] = unit.cullModes[i];
        return GL_NO_ERROR;
    case GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV:
        v[0] = unit.dotMapping;
        return GL_NO_ERROR;
    case GL_PREVIOUS_TEXTURE_INPUT_NV:
        v[0] = unit.previous;
        return GL_NO_ERROR;
    case GL_SHADER_CONSISTENT_NV: {
        ProgramKey key;
        // Consistency depends on other units too, so it is worked out anew for the query and read
        // back from state.consistent. The key it fills is dropped, and this call is why state is
        // not const.
        Consistency(state, activeUnit, true, &key);
        v[0] = state.consistent[activeUnit] ? GL_TRUE : GL_FALSE;
        return GL_NO_ERROR;
    }
    default:
        break;
    }
    *isEnum = false;
    switch (pname) {
    case GL_OFFSET_TEXTURE_MATRIX_NV:
        *count = 4;
        for (int i = 0; i < 4; ++i)
            v[i] = unit.constants.offsetMatrix[i];
        return GL_NO_ERROR;
    case GL_OFFSET_TEXTURE_SCALE_NV:
        v[0] = unit.constants.offsetScale;
        return GL_NO_ERROR;
    case GL_OFFSET_TEXTURE_BIAS_NV:
        v[0] = unit.constants.offsetBias;
        return GL_NO_ERROR;
    case GL_CONST_EYE_NV:
        *count = 3;
        for (int i = 0; i < 3; ++i)
            v[i] = unit.constants.constEye[i];
        return GL_NO_ERROR;
    default:
        return GL_INVALID_ENUM;
    }
}

} // namespace nvgl::ts
