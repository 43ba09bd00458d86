// The vertex attribute evaluator maps, MAP1/MAP2_VERTEX_ATTRIBi_4_NV. The host has no such
// targets, so the maps live here, are evaluated on the CPU and reach the host as the
// attribute commands glVertexAttrib4fNV makes. Only in vertex program mode with such a map
// enabled does an evaluation command come here; otherwise the host does all of it.
#include "nvgl/core/core.h"
#include "nvgl/vertex_program/state.h"

#include <cmath>
#include <type_traits>
#include <vector>

namespace nvgl::vp {
namespace {

// Every attribute map yields four components, so points are stored and strides are checked in
// units of this.
constexpr int kComponents = 4;

// Raises e; true, for a call the vertex program side has handled by refusing it.
bool HandledWithError(GLenum e) {
    RaiseError(e);
    return true;
}

// Null means the target is not an attribute map, and then `dimension` is left unwritten. The
// pointer goes into the state itself, so Define writes the map in place.
EvalMap* MapOf(State& s, GLenum target, int* dimension) {
    // The targets are taken as consecutive values: the attribute 0 target plus 3 selects map1[3].
    if (target >= GL_MAP1_VERTEX_ATTRIB0_4_NV &&
        target < GL_MAP1_VERTEX_ATTRIB0_4_NV + kAttribCount) {
        *dimension = 1;
        return &s.map1[target - GL_MAP1_VERTEX_ATTRIB0_4_NV];
    }
    if (target >= GL_MAP2_VERTEX_ATTRIB0_4_NV &&
        target < GL_MAP2_VERTEX_ATTRIB0_4_NV + kAttribCount) {
        *dimension = 2;
        return &s.map2[target - GL_MAP2_VERTEX_ATTRIB0_4_NV];
    }
    return nullptr;
}

GLint MaxOrder() {
    // The host is asked once, on the first call, and the answer is kept for the life of the
    // process.
    static const GLint max = [] {
        GLint n = 0;
        Host().GetIntegerv(GL_MAX_EVAL_ORDER, &n);
        return n > 0 ? n : 8; // the GL's minimum
    }();
    return max;
}

// glMap1 and glMap2 in one: a 1D map has vorder 1. Every check before anything changes.
template <class T>
bool Define(State& s, GLenum target, int wanted, GLdouble u1, GLdouble u2, GLint ustride,
            GLint uorder, GLdouble v1, GLdouble v2, GLint vstride, GLint vorder, const T* points) {
    int dimension = 0;
    EvalMap* m = MapOf(s, target, &dimension);
    if (m == nullptr || dimension != wanted)
        return false;
    if (RefusedInsideBeginEnd())
        return true;
    const GLint max = MaxOrder();
    if (uorder < 1 || uorder > max || u1 == u2 || ustride < kComponents)
        return HandledWithError(GL_INVALID_VALUE);
    if (wanted == 2 && (vorder < 1 || vorder > max || v1 == v2 || vstride < kComponents))
        return HandledWithError(GL_INVALID_VALUE);
    if (points == nullptr)
        return HandledWithError(GL_INVALID_VALUE);
    m->order[0] = uorder;
    m->order[1] = vorder;
    m->domain[0] = u1;
    m->domain[1] = u2;
    m->domain[2] = wanted == 2 ? v1 : 0.0;
    m->domain[3] = wanted == 2 ? v2 : 1.0;
    m->points.resize(size_t(uorder) * size_t(vorder) * kComponents);
    float* out = m->points.data();
    for (GLint i = 0; i < uorder; ++i) {
        for (GLint j = 0; j < vorder; ++j) {
            const T* p = points + size_t(i) * size_t(ustride) + size_t(j) * size_t(vstride);
            for (int c = 0; c < kComponents; ++c)
                *out++ = static_cast<float>(p[c]);
        }
    }
    return true;
}

template <class T> bool Query(State& s, GLenum target, GLenum query, T* values) {
    int dimension = 0;
    const EvalMap* m = MapOf(s, target, &dimension);
    if (m == nullptr)
        return false;
    if (RefusedInsideBeginEnd())
        return true;
    if (query != GL_COEFF && query != GL_ORDER && query != GL_DOMAIN)
        return HandledWithError(GL_INVALID_ENUM);
    if (values == nullptr)
        return true;
    auto put = [&](int k, double x) {
        if constexpr (std::is_integral_v<T>) {
            values[k] = static_cast<T>(std::lround(x));
        } else {
            values[k] = static_cast<T>(x);
        }
    };
    if (query == GL_ORDER) {
        for (int k = 0; k < dimension; ++k)
            put(k, m->order[k]);
    } else if (query == GL_DOMAIN) {
        for (int k = 0; k < 2 * dimension; ++k)
            put(k, m->domain[k]);
    } else {
        for (size_t k = 0; k < m->points.size(); ++k)
            put(int(k), m->points[k]);
    }
    return true;
}

// de Casteljau's construction of the Bernstein form, on `order` points `stride` apart; with
// `dt`, its derivative in t as well.
template <class T>
void Blend(const T* in, int order, size_t stride, double t, double out[kComponents],
           double* dt = nullptr) {
    constexpr int kOnStack = 32; // hosts' MAX_EVAL_ORDER is 30 or less; more goes to the heap
    double stack[kOnStack * kComponents];
    std::vector<double> heap;
    double* work = stack;
    for (int c = 0; c < kComponents; ++c)
        work[c] = 0; // orders are >= 1; compilers cannot tell
    // Order 32 still fits the stack array; from 33 on the vector holds the points, and it must
    // outlive every use of `work`.
    if (order > kOnStack) {
        heap.resize(size_t(order) * kComponents);
        work = heap.data();
    }
    for (int i = 0; i < order; ++i) {
        for (int c = 0; c < kComponents; ++c) {
            // Working on a copy keeps the map's points intact, since the passes below overwrite
            // their input.
            work[size_t(i) * kComponents + size_t(c)] = in[size_t(i) * stride + size_t(c)];
        }
    }
    // With order 1 the loop below never runs, so a constant map has the derivative zero set here.
    if (dt != nullptr) {
        for (int c = 0; c < kComponents; ++c)
            dt[c] = 0;
    }
    // Each pass turns r + 1 points into r. For 0, 2, 8 at t = 0.5 the first pass gives 1, 5 and
    // the second gives 3, the value.
    for (int r = order - 1; r > 0; --r) {
        // The derivative needs the last two points, so it is taken before the final pass merges
        // them: in the example above, 2 * (5 - 1) = 8.
        if (r == 1 && dt != nullptr) {
            for (int c = 0; c < kComponents; ++c)
                dt[c] = (order - 1) * (work[kComponents + c] - work[c]);
        }
        // Going upwards lets the pass work in place: work[k + kComponents] is read before it is
        // overwritten.
        for (size_t k = 0; k < size_t(r) * kComponents; ++k) {
            work[k] = (1.0 - t) * work[k] + t * work[k + kComponents];
        }
    }
    for (int c = 0; c < kComponents; ++c)
        out[c] = work[c];
}

// Maps x from the domain to 0..1: 3 in the domain 1 to 5 gives 0.5. A reversed domain works too, 2
// in 5 to 1 giving 0.75, and an x outside is extrapolated, not clamped.
double Along(const EvalMap& m, int direction, double x) {
    return (x - m.domain[2 * direction]) / (m.domain[2 * direction + 1] - m.domain[2 * direction]);
}

// A 2D map's value and its partial derivatives in u and v: each u row blended along v, then
// the rows along u.
void Surface(const EvalMap& m, double u, double v, double p[kComponents], double du[kComponents],
             double dv[kComponents]) {
    const float* points = m.points.data();
    const size_t rows = size_t(m.order[0]);
    double valueStack[32 * kComponents], slopeStack[32 * kComponents];
    std::vector<double> valueHeap, slopeHeap;
    double* value = valueStack;
    double* slope = slopeStack;
    // One value and one v slope are kept for each u row, so the u order decides whether the arrays
    // suffice.
    if (rows > 32) {
        valueHeap.resize(rows * kComponents);
        slopeHeap.resize(rows * kComponents);
        value = valueHeap.data();
        slope = slopeHeap.data();
    }
    const double tv = Along(m, 1, v);
    for (size_t i = 0; i < rows; ++i) {
        // Row i starts i * vorder points into the packed copy. The blend leaves the row's point at
        // v and its slope along v.
        Blend(points + i * size_t(m.order[1]) * kComponents, m.order[1], kComponents, tv,
              &value[i * kComponents], &slope[i * kComponents]);
    }
    const double tu = Along(m, 0, u);
    // Blending the row values along u gives the point and its u slope; blending the row slopes the
    // same way gives the v slope at that point.
    Blend(value, m.order[0], kComponents, tu, p, du);
    Blend(slope, m.order[0], kComponents, tu, dv);
    for (int c = 0; c < kComponents; ++c) {
        // Blend differentiates in t, which runs over 0..1, so the chain rule divides by the
        // domain's width: a slope of 8 in t over the domain 0 to 2 is 4 in u.
        du[c] /= m.domain[1] - m.domain[0];
        dv[c] /= m.domain[3] - m.domain[2];
    }
}

// For a 1D map v is ignored. For a 2D one the derivatives are computed and dropped.
void EvaluateMap(const EvalMap& m, int dimension, double u, double v, float out[kComponents]) {
    double p[kComponents], du[kComponents], dv[kComponents];
    if (dimension == 1) {
        Blend(m.points.data(), m.order[0], kComponents, Along(m, 0, u), p);
    } else {
        Surface(m, u, v, p, du, dv);
    }
    for (int c = 0; c < kComponents; ++c)
        out[c] = static_cast<float>(p[c]);
}

// GL_AUTO_NORMAL in program mode: m = dq/du x dq/dv with q = (x/w, y/w, z/w), not normalized.
void AutoNormal(const double p[kComponents], const double du[kComponents],
                const double dv[kComponents], float out[kComponents]) {
    double qu[3], qv[3];
    const double w2 = p[3] * p[3];
    for (int c = 0; c < 3; ++c) {
        // The quotient rule for x/w: with x = 2, w = 2 and slopes 3 and 1, (3 * 2 - 2 * 1) / 4 =
        // 1.
        qu[c] = (du[c] * p[3] - p[c] * du[3]) / w2;
        qv[c] = (dv[c] * p[3] - p[c] * dv[3]) / w2;
    }
    out[0] = static_cast<float>(qu[1] * qv[2] - qu[2] * qv[1]);
    out[1] = static_cast<float>(qu[2] * qv[0] - qu[0] * qv[2]);
    out[2] = static_cast<float>(qu[0] * qv[1] - qu[1] * qv[0]);
    out[3] = 1;
}

// Bit i stands for attribute i. Zero, also returned whenever program mode is off, makes the
// callers leave the command to the host.
uint16_t EnabledMaps(const State& s, int dimension) {
    if (!s.enables.program)
        return 0;
    return dimension == 1 ? s.enables.map1 : s.enables.map2;
}

// One evaluated vertex: the attribute maps, then the vertex, which the attribute 0 map
// provokes when enabled and the host's conventional maps otherwise.
void Evaluate(State& s, uint16_t maps, int dimension, double u, double v) {
    const EvalMap* table = dimension == 1 ? s.map1 : s.map2;
    // With the attribute 0 surface and GL_AUTO_NORMAL, its normal is v[NRML].
    const bool autoNormal = dimension == 2 && (maps & 1) && s.enables.autoNormal;
    float value[kComponents];
    // Attribute 0 is left for last: setting it issues the vertex, which must find the other
    // attributes already in place.
    for (int i = 1; i < kAttribCount; ++i) {
        if (!(maps >> i & 1) || (autoNormal && i == 2))
            continue;
        EvaluateMap(table[i], dimension, u, v, value);
        SetAttribute(GLuint(i), value[0], value[1], value[2], value[3]);
    }
    if (autoNormal) {
        double p[kComponents], du[kComponents], dv[kComponents];
        // One evaluation serves both the normal and the position. The normal goes out first,
        // because the position provokes the vertex.
        Surface(table[0], u, v, p, du, dv);
        AutoNormal(p, du, dv, value);
        SetAttribute(2, value[0], value[1], value[2], value[3]);
        SetAttribute(0, float(p[0]), float(p[1]), float(p[2]), float(p[3]));
    } else if (maps & 1) {
        EvaluateMap(table[0], dimension, u, v, value);
        SetAttribute(0, value[0], value[1], value[2], value[3]);
    } else if (dimension == 1) {
        // The attributes set above are then current when the host's own maps issue the vertex.
        Host().EvalCoord1d(u);
    } else {
        Host().EvalCoord2d(u, v);
    }
}

// Grid point i of n from first to last; the last is exactly `last`.
double GridAt(GLint i, GLint n, double first, double last) {
    // The formula could miss `last` by a rounding error, which would open cracks between meshes
    // that share an edge. Elsewhere it steps evenly: point 1 of 4 from 0 to 2 is 0.5.
    if (i == n)
        return last;
    return first + double(i) * (last - first) / double(n);
}

// Each dimension has its own grid, set by MapGrid. For dimension 1 the v computed here has no
// effect.
void EvaluatePoint(State& s, uint16_t maps, int dimension, GLint i, GLint j) {
    const EvalGrid& g = s.grid[dimension - 1];
    const double u = GridAt(i, g.n[0], g.domain[0], g.domain[1]);
    const double v = GridAt(j, g.n[1], g.domain[2], g.domain[3]);
    Evaluate(s, maps, dimension, u, v);
}

// The port's commands again, as a list replays them.
void EvalCoordCommand(int dimension, double u, double v) {
    // The state is looked up at replay, so the maps enabled then, not those at recording, decide
    // between port and host.
    if (EvalCoord(Current(), dimension, u, v))
        return;
    if (dimension == 1) {
        Host().EvalCoord1d(u);
    } else {
        Host().EvalCoord2d(u, v);
    }
}
void EvalPointCommand(int dimension, GLint i, GLint j) {
    if (EvalPoint(Current(), dimension, i, j))
        return;
    if (dimension == 1) {
        Host().EvalPoint1(i);
    } else {
        Host().EvalPoint2(i, j);
    }
}
void EvalMeshCommand(int dimension, GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2) {
    if (EvalMesh(Current(), dimension, mode, i1, i2, j1, j2))
        return;
    if (dimension == 1) {
        Host().EvalMesh1(mode, i1, i2);
    } else {
        Host().EvalMesh2(mode, i1, i2, j1, j2);
    }
}

// The GL's definition of the meshes: strips and points of grid evaluations.
void Mesh(State& s, uint16_t maps, int dimension, GLenum mode, GLint i1, GLint i2, GLint j1,
          GLint j2) {
    // The caller has checked the mode and the begin/end state. A reversed range, i1 > i2, gives an
    // empty begin/end pair.
    if (dimension == 1) {
        glBegin(mode == GL_POINT ? GL_POINTS : GL_LINE_STRIP);
        for (GLint i = i1; i <= i2; ++i)
            EvaluatePoint(s, maps, 1, i, 0);
        glEnd();
        return;
    }
    if (mode == GL_FILL) {
        // Each strip joins rows j and j + 1, so j stops short of j2. For i from 0 to 2 and j from
        // 0 to 1 that is one strip of six vertices, two quads.
        for (GLint j = j1; j < j2; ++j) {
            glBegin(GL_QUAD_STRIP);
            for (GLint i = i1; i <= i2; ++i) {
                EvaluatePoint(s, maps, 2, i, j);
                EvaluatePoint(s, maps, 2, i, j + 1);
            }
            glEnd();
        }
    } else if (mode == GL_LINE) {
        // Lines run along both directions: i from 0 to 2 and j from 0 to 1 make two strips along u
        // and three along v.
        for (GLint j = j1; j <= j2; ++j) {
            glBegin(GL_LINE_STRIP);
            for (GLint i = i1; i <= i2; ++i)
                EvaluatePoint(s, maps, 2, i, j);
            glEnd();
        }
        for (GLint i = i1; i <= i2; ++i) {
            glBegin(GL_LINE_STRIP);
            for (GLint j = j1; j <= j2; ++j)
                EvaluatePoint(s, maps, 2, i, j);
            glEnd();
        }
    } else {
        glBegin(GL_POINTS);
        for (GLint j = j1; j <= j2; ++j) {
            for (GLint i = i1; i <= i2; ++i)
                EvaluatePoint(s, maps, 2, i, j);
        }
        glEnd();
    }
}

} // namespace

// A 1D map is defined as a surface one point deep in v. False tells the caller the target is not
// an attribute map.
bool Map1(State& s, GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order,
          const GLfloat* points) {
    return Define(s, target, 1, u1, u2, stride, order, 0.0, 1.0, kComponents, 1, points);
}
bool Map1(State& s, GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order,
          const GLdouble* points) {
    return Define(s, target, 1, u1, u2, stride, order, 0.0, 1.0, kComponents, 1, points);
}
bool Map2(State& s, GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder,
          GLdouble v1, GLdouble v2, GLint vstride, GLint vorder, const GLfloat* points) {
    return Define(s, target, 2, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
}
bool Map2(State& s, GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder,
          GLdouble v1, GLdouble v2, GLint vstride, GLint vorder, const GLdouble* points) {
    return Define(s, target, 2, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
}

bool GetMap(State& s, GLenum target, GLenum query, GLint* values) {
    return Query(s, target, query, values);
}
bool GetMap(State& s, GLenum target, GLenum query, GLfloat* values) {
    return Query(s, target, query, values);
}
bool GetMap(State& s, GLenum target, GLenum query, GLdouble* values) {
    return Query(s, target, query, values);
}

void MapGrid(State& s, int dimension, GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1,
             GLdouble v2) {
    // The host has validated and taken it (or refused it: then its error says so, and the
    // grid stays).
    if (un <= 0 || (dimension == 2 && vn <= 0) || InsideBeginEnd())
        return;
    // A 1D grid leaves the v fields untouched.
    EvalGrid& g = s.grid[dimension - 1];
    g.n[0] = un;
    g.domain[0] = u1;
    g.domain[1] = u2;
    if (dimension == 2) {
        g.n[1] = vn;
        g.domain[2] = v1;
        g.domain[3] = v2;
    }
}

bool EvalCoord(State& s, int dimension, GLdouble u, GLdouble v) {
    // Recording comes before the look at the enabled maps, since they may differ at replay. If
    // nothing is recorded, the command runs now.
    if (CompilingList() && RecordInList([=] { EvalCoordCommand(dimension, u, v); }))
        return true;
    const uint16_t maps = EnabledMaps(s, dimension);
    if (maps == 0)
        return false;
    Evaluate(s, maps, dimension, u, v);
    return true;
}

bool EvalPoint(State& s, int dimension, GLint i, GLint j) {
    if (CompilingList() && RecordInList([=] { EvalPointCommand(dimension, i, j); }))
        return true;
    const uint16_t maps = EnabledMaps(s, dimension);
    if (maps == 0)
        return false;
    EvaluatePoint(s, maps, dimension, i, j);
    return true;
}

bool EvalMesh(State& s, int dimension, GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2) {
    if (CompilingList() && RecordInList([=] { EvalMeshCommand(dimension, mode, i1, i2, j1, j2); }))
        return true;
    const uint16_t maps = EnabledMaps(s, dimension);
    if (maps == 0)
        return false;
    if (RefusedInsideBeginEnd())
        return true;
    if (mode != GL_POINT && mode != GL_LINE && (dimension == 1 || mode != GL_FILL))
        return HandledWithError(GL_INVALID_ENUM);
    // Evaluation leaves the current values as they were: those the maps overwrite are put
    // back after the mesh (only here is the port outside glBegin/glEnd to read them).
    uint16_t written = maps & ~1u;
    if (dimension == 2 && (maps & 1) && s.enables.autoNormal)
        written |= 1u << 2;
    float saved[kAttribCount][kComponents];
    for (int i = 1; i < kAttribCount; ++i) {
        if (written >> i & 1)
            CurrentAttribute(GLuint(i), saved[i]);
    }
    Mesh(s, maps, dimension, mode, i1, i2, j1, j2);
    for (int i = 1; i < kAttribCount; ++i) {
        if (written >> i & 1)
            SetAttribute(GLuint(i), saved[i][0], saved[i][1], saved[i][2], saved[i][3]);
    }
    return true;
}

} // namespace nvgl::vp
