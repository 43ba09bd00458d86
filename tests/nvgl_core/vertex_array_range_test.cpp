// The vertex array range: its state, queries and errors, what makes it valid, the client
// attribute stack, lists, draws inside a valid range and once it is no longer valid, and the
// window system's allocator.
#include "support/nvgl_context.h"

#include "nvgl/core/core.h"
#include "nvgl/vertex_array_range/hooks.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace nvgl_test {
namespace {

using Allocate = void* (*)(GLsizei, GLfloat, GLfloat, GLfloat);
using Free = void (*)(GLvoid*);

// Length of the fixture's own block and of the range in most tests. The draw tests put only 60
// bytes in it, five vertices of 12.
constexpr GLsizei kBytes = 4096;

// Fetches the entry points and owns one block of range memory for each test. It sets no range and
// enables no array, so each test starts from the empty state and builds what it needs.
class VertexArrayRangeGL : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        // A fatal assertion in the base only returns from the base's function. Without this check
        // the lookups below would run after a failed set-up.
        if (HasFatalFailure())
            return;
        range_ = Proc<PFNGLVERTEXARRAYRANGENVPROC>("glVertexArrayRangeNV");
        flush_ = Proc<PFNGLFLUSHVERTEXARRAYRANGENVPROC>("glFlushVertexArrayRangeNV");
        allocate_ = Proc<Allocate>("wglAllocateMemoryNV");
        free_ = Proc<Free>("wglFreeMemoryNV");
        // Comes before the first call through these pointers, as the allocation below would
        // otherwise call a null one.
        ASSERT_TRUE(range_ && flush_ && allocate_ && free_) << "the range is not offered";
        memory_ = static_cast<unsigned char*>(allocate_(kBytes, 0, 0.5f, 1));
        ASSERT_NE(memory_, nullptr);
    }
    // Googletest runs this even when SetUp failed part way, so free_ may still be null. If only
    // the allocation failed, memory_ is null, which free_ takes without complaint.
    void TearDown() override {
        if (free_ != nullptr)
            free_(memory_);
        GLTest::TearDown();
    }

    // Starts from -1 so that a query that writes nothing cannot pass for the 0 that many tests
    // expect.
    static GLint Integer(GLenum pname) {
        GLint v = -1;
        glGetIntegerv(pname, &v);
        return v;
    }
    // Validity is computed state: it depends on the range, its enable and the client arrays
    // together, so tests ask again after each change. A query that writes nothing reads as not
    // valid.
    static bool Valid() {
        GLboolean v = GL_FALSE;
        glGetBooleanv(GL_VERTEX_ARRAY_RANGE_VALID_NV, &v);
        return v == GL_TRUE;
    }
    // Starts from a pointer that is not null, so a null result proves that the query wrote it.
    static void* RangePointer() {
        GLvoid* p = reinterpret_cast<GLvoid*>(1);
        glGetPointerv(GL_VERTEX_ARRAY_RANGE_POINTER_NV, &p);
        return p;
    }

    PFNGLVERTEXARRAYRANGENVPROC range_ = nullptr;
    PFNGLFLUSHVERTEXARRAYRANGENVPROC flush_ = nullptr;
    Allocate allocate_ = nullptr;
    Free free_ = nullptr;
    // Owned by the fixture and released in TearDown. Tests may point arrays and ranges into it but
    // must not free it.
    unsigned char* memory_ = nullptr;
};

TEST_F(VertexArrayRangeGL, StartsEmptyAndAnswersEveryQuery) {
    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV), GL_FALSE);
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), 0);
    EXPECT_FALSE(Valid());
    EXPECT_EQ(RangePointer(), nullptr);
    EXPECT_GE(Integer(GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV), 65535);
    // The enable can also be read as an integer, not just through glIsEnabled.
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_NV), 0);

    range_(kBytes, memory_);
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV), GL_TRUE);
    EXPECT_EQ(RangePointer(), memory_);
    // The same state through every kind of query.
    GLboolean b = GL_FALSE;
    GLfloat f = 0;
    GLdouble d = 0;
    // Each value is asked for in a type other than its own: the enable as a boolean, the length as
    // a float, the limit as a double. 4096 is exact in a float, so plain equality will do.
    glGetBooleanv(GL_VERTEX_ARRAY_RANGE_NV, &b);
    glGetFloatv(GL_VERTEX_ARRAY_RANGE_LENGTH_NV, &f);
    glGetDoublev(GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV, &d);
    EXPECT_EQ(b, GL_TRUE);
    EXPECT_EQ(f, GLfloat(kBytes));
    EXPECT_EQ(d, double(Integer(GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV)));
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), kBytes);

    // A null pointer or a zero length releases the range.
    range_(0, memory_);
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), 0);
    // The pointer passed was memory_, yet it must read back as null: a zero length drops the
    // address as well.
    EXPECT_EQ(RangePointer(), nullptr);
    // Sets a full range again, so that the null pointer in the next call has something to release.
    range_(kBytes, memory_);
    range_(kBytes, nullptr);
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), 0);
    EXPECT_EQ(RangePointer(), nullptr);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

// The two names are crossed: what one enables the other disables, in both directions, which would
// fail if each name had a flag of its own.
TEST_F(VertexArrayRangeGL, BothEnablesSetOneStateThatOnlyTheFirstNameQueries) {
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV);
    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV), GL_TRUE);
    glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV), GL_FALSE);
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glDisableClientState(GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV);
    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV), GL_FALSE);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
    // The errors were read just before, so the one found after this call can only be its own.
    glIsEnabled(GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV);
    EXPECT_THAT(Errors(), ::testing::ElementsAre(GLenum(GL_INVALID_ENUM)));
}

// Each case starts from the same valid set-up, makes its change and states whether the range
// should still be valid. The push and pop around it keep one case from leaking into the next.
TEST_F(VertexArrayRangeGL, ValidOnlyWhereEveryConditionHolds) {
    // Client memory that is not part of the range. It is static so that the lambdas with an empty
    // capture list can name it.
    static GLfloat outside[64] = {};
    struct Case {
        const char* what;
        std::function<void(unsigned char*)> change;
        bool valid;
    };
    const auto genBuffers =
        reinterpret_cast<PFNGLGENBUFFERSPROC>(nvgl::HostProcAddress("glGenBuffers"));
    const auto bindBuffer =
        reinterpret_cast<PFNGLBINDBUFFERPROC>(nvgl::HostProcAddress("glBindBuffer"));
    const auto deleteBuffers =
        reinterpret_cast<PFNGLDELETEBUFFERSPROC>(nvgl::HostProcAddress("glDeleteBuffers"));
    auto attribPointer = Proc<PFNGLVERTEXATTRIBPOINTERNVPROC>("glVertexAttribPointerNV");
    ASSERT_TRUE(genBuffers && bindBuffer && deleteBuffers && attribPointer);
    // The near misses come in pairs to pin down the limits: stride 252 passes and 256 does not,
    // float normals pass and byte normals do not. The misaligned case moves the start by 4 and
    // shortens the length by 4, so it stays inside the block and only the alignment is at fault.
    const Case cases[] = {
        {"as set up", [](unsigned char*) {}, true},
        {"range disabled", [](unsigned char*) { glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV); },
         false},
        {"enabled without a flush",
         [](unsigned char*) {
             // The set-up has already enabled the range under the first name. Without this
             // disable, the second name could do nothing and the case would still pass.
             glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
             glEnableClientState(GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV);
         },
         true},
        {"vertex array disabled", [](unsigned char*) { glDisableClientState(GL_VERTEX_ARRAY); },
         false},
        {"range released", [this](unsigned char*) { range_(0, nullptr); }, false},
        {"range not 32-byte aligned", [this](unsigned char* m) { range_(kBytes - 4, m + 4); },
         false},
        {"arrays outside the range",
         [](unsigned char*) { glVertexPointer(3, GL_FLOAT, 0, outside); }, true},
        {"short positions", [](unsigned char* m) { glVertexPointer(2, GL_SHORT, 0, m); }, true},
        {"double positions", [](unsigned char* m) { glVertexPointer(3, GL_DOUBLE, 0, m); }, false},
        {"int positions", [](unsigned char* m) { glVertexPointer(3, GL_INT, 0, m); }, false},
        {"stride 252", [](unsigned char* m) { glVertexPointer(3, GL_FLOAT, 252, m); }, true},
        {"stride 256", [](unsigned char* m) { glVertexPointer(3, GL_FLOAT, 256, m); }, false},
        {"edge flags", [](unsigned char*) { glEnableClientState(GL_EDGE_FLAG_ARRAY); }, false},
        {"float normals",
         [](unsigned char* m) {
             glNormalPointer(GL_FLOAT, 0, m);
             glEnableClientState(GL_NORMAL_ARRAY);
         },
         true},
        {"byte normals",
         [](unsigned char* m) {
             glNormalPointer(GL_BYTE, 0, m);
             glEnableClientState(GL_NORMAL_ARRAY);
         },
         false},
        {"byte colours",
         [](unsigned char* m) {
             glColorPointer(4, GL_UNSIGNED_BYTE, 0, m);
             glEnableClientState(GL_COLOR_ARRAY);
         },
         true},
        {"double colours",
         [](unsigned char* m) {
             glColorPointer(4, GL_DOUBLE, 0, m);
             glEnableClientState(GL_COLOR_ARRAY);
         },
         false},
        {"double texture coordinates on unit 1",
         [](unsigned char* m) {
             glClientActiveTexture(GL_TEXTURE1);
             glTexCoordPointer(2, GL_DOUBLE, 0, m);
             glEnableClientState(GL_TEXTURE_COORD_ARRAY);
             // Unit 0 is active again when validity is asked, so the case also shows that the
             // arrays of every unit count, not just those of the active one.
             glClientActiveTexture(GL_TEXTURE0);
         },
         false},
        {"positions from a buffer object",
         [&](unsigned char*) {
             GLuint buffer = 0;
             genBuffers(1, &buffer);
             bindBuffer(GL_ARRAY_BUFFER, buffer);
             // With a buffer bound, the null pointer means offset 0 in that buffer. The array
             // remembers the buffer from this call, so unbinding it on the next line does not turn
             // the array back into client memory.
             glVertexPointer(3, GL_FLOAT, 0, nullptr);
             bindBuffer(GL_ARRAY_BUFFER, 0);
             EXPECT_FALSE(Valid());
             // Set again with no buffer bound, the array reads client memory and the range becomes
             // valid. This also comes before the delete, so the array no longer refers to the
             // buffer when it goes.
             glVertexPointer(3, GL_FLOAT, 0, outside);
             deleteBuffers(1, &buffer);
         },
         true},
        {"program attribute 0 in place of the position array",
         [&](unsigned char* m) {
             // Disabling the position array is enough to make the range invalid, as an earlier
             // case shows. Here attribute 0, with program mode on, supplies the positions instead.
             glDisableClientState(GL_VERTEX_ARRAY);
             attribPointer(0, 4, GL_FLOAT, 0, m);
             glEnableClientState(GL_VERTEX_ATTRIB_ARRAY0_NV);
             glEnable(GL_VERTEX_PROGRAM_NV);
         },
         true},
        {"a double program attribute",
         [&](unsigned char* m) {
             attribPointer(3, 4, GL_DOUBLE, 0, m);
             glEnableClientState(GL_VERTEX_ATTRIB_ARRAY3_NV);
             // The next case sets up the same double attribute but leaves program mode off and
             // expects a valid range: program attributes count only while programs are enabled.
             glEnable(GL_VERTEX_PROGRAM_NV);
         },
         false},
        {"the double attribute outside program mode",
         [&](unsigned char* m) {
             attribPointer(3, 4, GL_DOUBLE, 0, m);
             glEnableClientState(GL_VERTEX_ATTRIB_ARRAY3_NV);
         },
         true},
    };
    for (const Case& c : cases) {
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glVertexPointer(3, GL_FLOAT, 0, memory_);
        glEnableClientState(GL_VERTEX_ARRAY);
        range_(kBytes, memory_);
        glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
        c.change(memory_);
        EXPECT_EQ(Valid(), c.valid) << c.what;
        // Program mode is server state, which a client attribute pop does not restore. Left on, it
        // would carry over into the cases that follow.
        glDisable(GL_VERTEX_PROGRAM_NV);
        glPopClientAttrib();
        // Before the push there was no range and no enabled position array, so a pop that restores
        // everything must leave the range invalid.
        EXPECT_FALSE(Valid()) << c.what << ": not restored by the pop";
        EXPECT_THAT(Errors(), ::testing::IsEmpty()) << c.what;
    }
}

// Two nested pushes: the inner one always saves the vertex array group, the outer one only when
// the case's mask includes it. The range should come back from the outer pop in just those cases.
TEST_F(VertexArrayRangeGL, TheVertexArrayGroupKeepsTheRange) {
    struct Case {
        GLbitfield mask;
        bool back;
    };
    for (const Case& c :
         {Case{GL_CLIENT_VERTEX_ARRAY_BIT, true}, Case{GL_CLIENT_ALL_ATTRIB_BITS, true},
          Case{GL_CLIENT_PIXEL_STORE_BIT, false}}) {
        SCOPED_TRACE(c.mask);
        range_(kBytes, memory_);
        glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
        glPushClientAttrib(c.mask);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        // Differs from the saved range in both length and address, and the enable is cleared too,
        // so each of the three can be seen to come back or not.
        range_(64, memory_ + 64);
        glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
        glPopClientAttrib(); // the inner push: back to the first range in any case
        EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), kBytes);
        // The inner pop brought the first range back, so it is changed again to give the outer pop
        // something to undo.
        range_(64, memory_ + 64);
        glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
        glPopClientAttrib();
        // With the pixel store mask the outer pop has no range to restore, so the 64 bytes set
        // above stay. With the other two masks the length returns to 4096.
        EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), c.back ? kBytes : 64);
        EXPECT_EQ(RangePointer(), c.back ? memory_ : memory_ + 64);
        EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV), c.back ? GL_TRUE : GL_FALSE);
        // Both pushes are undone whatever the mask was, so a push that saved no range still has to
        // take a level of the stack.
        EXPECT_EQ(Integer(GL_CLIENT_ATTRIB_STACK_DEPTH), 0);
    }
    // A pop of an empty stack restores nothing.
    range_(32, memory_);
    glPopClientAttrib();
    EXPECT_THAT(Errors(), ::testing::ElementsAre(GLenum(GL_STACK_UNDERFLOW)));
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), 32);
}

TEST_F(VertexArrayRangeGL, EveryErrorOfTheExtension) {
    struct Case {
        const char* what;
        std::function<void()> call;
        bool insideBeginEnd;
        GLenum error;
    };
    GLint i = 0;
    GLvoid* p = nullptr;
    const Case cases[] = {
        {"glVertexArrayRangeNV", [&] { range_(kBytes, memory_); }, true, GL_INVALID_OPERATION},
        {"glFlushVertexArrayRangeNV", [&] { flush_(); }, true, GL_INVALID_OPERATION},
        {"glVertexArrayRangeNV length -1", [&] { range_(-1, memory_); }, false, GL_INVALID_VALUE},
        {"glVertexArrayRangeNV length INT_MIN", [&] { range_(INT_MIN, memory_); }, false,
         GL_INVALID_VALUE},
        {"glGetIntegerv", [&] { glGetIntegerv(GL_VERTEX_ARRAY_RANGE_LENGTH_NV, &i); }, true,
         GL_INVALID_OPERATION},
        {"glGetPointerv", [&] { glGetPointerv(GL_VERTEX_ARRAY_RANGE_POINTER_NV, &p); }, true,
         GL_INVALID_OPERATION},
        {"glEnableClientState",
         [&] { glEnableClientState(GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV); }, true,
         GL_INVALID_OPERATION},
    };
    // A length that no case passes. If a refused glVertexArrayRangeNV took effect all the same,
    // the length would read 4096 or a negative number instead of 64.
    range_(64, memory_);
    for (const Case& c : cases) {
        if (c.insideBeginEnd)
            glBegin(GL_POINTS);
        c.call();
        if (c.insideBeginEnd)
            glEnd();
        // Read only after glEnd, since glGetError is itself not allowed between glBegin and glEnd.
        EXPECT_THAT(Errors(), ::testing::ElementsAre(c.error)) << c.what;
        EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), 64) << c.what;
        // The range was never enabled in this test, so this fails if the refused
        // glEnableClientState set the flag anyway.
        EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV), GL_FALSE) << c.what;
    }
}

// Range calls made while a list is being compiled act at once and leave nothing in the list. Draws
// are compiled with a copy of their vertices, so calling the list later does not depend on the
// range.
TEST_F(VertexArrayRangeGL, ListsTakeNoneOfItAndDrawAsIfTheRangeWereOff) {
    static const GLfloat points[3] = {0, 0, 0};
    glVertexPointer(3, GL_FLOAT, 0, memory_);
    glEnableClientState(GL_VERTEX_ARRAY);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    range_(kBytes, memory_); // run at once, not compiled
    flush_();
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), kBytes);
    EXPECT_TRUE(Valid());
    // A draw a valid range refuses is compiled as an ordinary one.
    glVertexPointer(3, GL_FLOAT, 0, points);
    // The array now points at memory outside the range, so drawing this at once would raise
    // GL_INVALID_OPERATION. In the list it must compile without an error.
    glDrawArrays(GL_POINTS, 0, 1);
    glEndList();
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
    // Puts the range state back to empty before the call. Had the list recorded any of the range
    // calls, the length or the enable would change when it runs.
    range_(0, nullptr);
    glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glCallList(list);
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), 0);
    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV), GL_FALSE);
    // And called with the range valid again, the list's copy of the arrays draws as well.
    glVertexPointer(3, GL_FLOAT, 0, memory_);
    range_(kBytes, memory_);
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    // Makes sure that the second call really runs under a valid range. Otherwise it would only
    // repeat the first.
    ASSERT_TRUE(Valid());
    glCallList(list);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
    glDeleteLists(list, 1);
}

// Four vertices of a quad over the left half and their colours, at the start of the range;
// a fifth, red, just past it.
struct Vertex {
    // 12 bytes in all, with the colour at offset 8. Four of these fill bytes 0 to 47 and the fifth
    // starts at 48.
    GLfloat x, y;
    GLubyte rgba[4];
};

// Fills the block with the vertices and points the arrays at them, but sets no range. Each test
// can therefore draw from ordinary arrays first and choose its own range later.
class VertexArrayRangeDrawGL : public VertexArrayRangeGL {
  protected:
    void SetUp() override {
        VertexArrayRangeGL::SetUp();
        if (HasFatalFailure())
            return;
        // The colours differ only with height, green below and blue above, so the quad looks the
        // same whether drawn whole or as two triangles. The fifth vertex lies away from the
        // others, so triangles that use it cover pixels.
        const Vertex vertices[5] = {{-1, -1, {0, 255, 0, 255}},
                                    {0, -1, {0, 255, 0, 255}},
                                    {0, 1, {0, 0, 255, 255}},
                                    {-1, 1, {0, 0, 255, 255}},
                                    {1, -1, {255, 0, 0, 255}}};
        std::memcpy(memory_, vertices, sizeof vertices);
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), memory_);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), memory_ + 2 * sizeof(GLfloat));
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
    }

    // Clears, runs the draw and returns the whole frame buffer, so two draws can be compared pixel
    // for pixel. It leaves errors unread for the caller to check.
    static std::vector<GLubyte> Draw(const std::function<void()>& draw) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        std::vector<GLubyte> pixels(kSize * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // Tests all four channels, alpha included, which works because Draw clears alpha to 0 as well.
    static bool Black(const std::vector<GLubyte>& pixels) {
        for (GLubyte b : pixels) {
            if (b != 0)
                return false;
        }
        return true;
    }
};

TEST_F(VertexArrayRangeDrawGL, DrawsInsideAValidRangeAsOrdinaryArraysDo) {
    static const GLubyte quad[6] = {0, 1, 2, 0, 2, 3};
    static const GLushort quadShort[6] = {0, 1, 2, 0, 2, 3};
    struct Case {
        const char* what;
        std::function<void()> draw;
    };
    auto drawRange = Proc<PFNGLDRAWRANGEELEMENTSPROC>("glDrawRangeElements");
    ASSERT_NE(drawRange, nullptr);
    const Case cases[] = {
        {"glDrawArrays", [] { glDrawArrays(GL_QUADS, 0, 4); }},
        {"glDrawElements", [] { glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, quad); }},
        {"glDrawRangeElements",
         [&] { drawRange(GL_TRIANGLES, 0, 3, 6, GL_UNSIGNED_SHORT, quadShort); }},
    };
    // The reference has to be drawn before the range is set and enabled, while the arrays are
    // still ordinary ones.
    const std::vector<GLubyte> ordinary = Draw(cases[0].draw);
    // Without this, draws that produced nothing at all would match an empty reference and the test
    // would pass.
    ASSERT_FALSE(Black(ordinary));
    // Exactly the four vertices, 48 bytes. The last one ends on the range's final byte, so this
    // also checks that the limit is not one element too strict.
    range_(4 * sizeof(Vertex), memory_);
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    ASSERT_TRUE(Valid());
    for (const Case& c : cases) {
        EXPECT_EQ(Draw(c.draw), ordinary) << c.what;
        EXPECT_THAT(Errors(), ::testing::IsEmpty()) << c.what;
    }
}

TEST_F(VertexArrayRangeDrawGL, AValidRangeRefusesWhatItCannotServe) {
    // Index 4 names the fifth vertex, at bytes 48 to 59, just past a 48-byte range. The memory
    // itself is there, so the same draw works once the range no longer applies.
    static const GLubyte pastTheRange[3] = {0, 4, 3};
    // The index kMaxElement itself is already expected to be refused, even in a range large enough
    // to hold it.
    static const GLuint pastTheLargest[3] = {0, 1, GLuint(nvgl::var::kMaxElement)};
    struct Case {
        const char* what;
        std::function<void()> draw;
    };
    static const GLubyte inside[3] = {0, 1, 2};
    // The first draw lies wholly inside the range and only the second leaves it. The result must
    // still be black, so one bad draw has to stop the whole call.
    static const GLvoid* const someOutside[2] = {inside, pastTheRange};
    // With counts of 3 these are vertices 0 to 2, inside the range, and 2 to 4, which reaches the
    // fifth.
    static const GLint firsts[2] = {0, 2};
    static const GLsizei counts[2] = {3, 3};
    auto drawRange = Proc<PFNGLDRAWRANGEELEMENTSPROC>("glDrawRangeElements");
    auto multiArrays = Proc<PFNGLMULTIDRAWARRAYSPROC>("glMultiDrawArrays");
    auto multiElements = Proc<PFNGLMULTIDRAWELEMENTSPROC>("glMultiDrawElements");
    auto arraysEXT = Proc<PFNGLDRAWARRAYSEXTPROC>("glDrawArraysEXT");
    ASSERT_TRUE(drawRange && multiArrays && multiElements && arraysEXT);
    const Case cases[] = {
        {"glDrawArrays past the range", [] { glDrawArrays(GL_TRIANGLES, 2, 3); }},
        {"glDrawArraysEXT past the range", [&] { arraysEXT(GL_TRIANGLES, 2, 3); }},
        {"glMultiDrawArrays, one draw past the range",
         [&] { multiArrays(GL_TRIANGLES, firsts, counts, 2); }},
        {"glMultiDrawElements, one draw past the range",
         [&] { multiElements(GL_TRIANGLES, counts, GL_UNSIGNED_BYTE, someOutside, 2); }},
        {"glDrawElements past the range",
         [] { glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, pastTheRange); }},
        {"glDrawRangeElements past the range",
         [&] { drawRange(GL_TRIANGLES, 0, 4, 3, GL_UNSIGNED_BYTE, pastTheRange); }},
        {"glDrawArrays past the largest element",
         [] { glDrawArrays(GL_POINTS, nvgl::var::kMaxElement, 1); }},
        {"glDrawElements past the largest element",
         [] { glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, pastTheLargest); }},
    };
    // A range of 8 MiB with elements 4 bytes apart holds the largest element and beyond.
    const GLsizei big = 8 << 20;
    unsigned char* large = static_cast<unsigned char*>(allocate_(big, 0, 0, 0));
    ASSERT_NE(large, nullptr);
    std::memcpy(large, memory_, 5 * sizeof(Vertex));
    for (const Case& c : cases) {
        // The case's text picks the memory, stride and range, so the word "largest" in it matters:
        // a label changed without care would run the case with the wrong set-up.
        const bool largest = std::strstr(c.what, "largest") != nullptr;
        unsigned char* base = largest ? large : memory_;
        glVertexPointer(2, GL_FLOAT, largest ? 4 : sizeof(Vertex), base);
        // The colours start at the base here, not at offset 8, so they are really position bytes.
        // That does no harm, as no pixel should be drawn in this loop and only the bounds matter.
        glColorPointer(4, GL_UNSIGNED_BYTE, largest ? 4 : sizeof(Vertex), base);
        range_(largest ? big : GLsizei(4 * sizeof(Vertex)), base);
        glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
        // An invalid range refuses nothing, so without this a mistake in the set-up would look
        // like a missing refusal.
        ASSERT_TRUE(Valid()) << c.what;
        EXPECT_TRUE(Black(Draw(c.draw))) << c.what;
        EXPECT_THAT(Errors(), ::testing::ElementsAre(GLenum(GL_INVALID_OPERATION))) << c.what;
    }
    // The last cases left the arrays and the range pointing into this block. They are all set
    // again below before anything else is drawn.
    free_(large);
    // No longer valid (the range's memory misaligned), the same draws read ordinary arrays.
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), memory_);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), memory_ + 2 * sizeof(GLfloat));
    range_(4 * sizeof(Vertex), memory_ + 4);
    ASSERT_FALSE(Valid());
    for (const Case& c : cases) {
        // As ordinary arrays, these draws would read at index kMaxElement, beyond the end of the
        // 4096-byte block.
        if (std::strstr(c.what, "largest") != nullptr)
            continue;
        EXPECT_FALSE(Black(Draw(c.draw))) << c.what;
        EXPECT_THAT(Errors(), ::testing::IsEmpty()) << c.what;
    }
    // Nor does a disabled range refuse anything.
    range_(4 * sizeof(Vertex), memory_);
    // The range is aligned again, so the disable is the only thing that stops it from refusing
    // this draw, which reads the fifth vertex past its end.
    glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    EXPECT_FALSE(Black(Draw(cases[1].draw)));
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(VertexArrayRangeGL, TheAllocatorGivesAlignedMemoryOrNull) {
    struct Case {
        GLsizei size;
        GLfloat read, write, priority;
        bool made;
    };
    // Only the size decides: frequencies and priorities outside 0 to 1, such as -3, 7 and 1e30,
    // are accepted, while zero and negative sizes give null without a GL error.
    const Case cases[] = {
        {1, 0, 0, 0, true},           {64, 1, 1, 1, true}, {kBytes, 0.5f, 0.5f, 0.5f, true},
        {100000, -3, 7, 1e30f, true}, {0, 0, 0, 0, false}, {-1, 0, 0, 0, false},
        {INT_MIN, 0, 0, 0, false},
    };
    const auto glx = Proc<Allocate>("glXAllocateMemoryNV");
    const auto glxFree = Proc<Free>("glXFreeMemoryNV");
    ASSERT_TRUE(glx && glxFree);
    for (const Case& c : cases) {
        for (Allocate allocate : {allocate_, glx}) {
            auto* p = static_cast<unsigned char*>(allocate(c.size, c.read, c.write, c.priority));
            EXPECT_EQ(p != nullptr, c.made) << c.size;
            if (p == nullptr)
                continue;
            // The same alignment that a range needs to be valid, so a block can be used as a range
            // from its first byte.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u) << c.size;
            std::memset(p, 0x5A, size_t(c.size));
            EXPECT_EQ(p[c.size - 1], 0x5A);
            // Also frees the blocks that came from the wgl name, so both names must work on the
            // same set of allocations.
            glxFree(p);
        }
    }
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(VertexArrayRangeGL, FreeIgnoresWhatItDidNotAllocateAndFreesOnAnyThread) {
    int local = 0;
    // An address on the stack, which the allocator never gave out. It must be left alone, as must
    // null.
    free_(&local);
    free_(nullptr);
    void* p = allocate_(128, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    // The new thread has no context current, so freeing must not depend on the context or thread
    // that allocated the block.
    std::thread([&] { free_(p); }).join();
    free_(p); // freed already
    glXFreeMemoryNV(p);
    // Allocated and freed with no context current, as the window system's calls may be.
    ASSERT_TRUE(glXMakeContextCurrent(glXGetCurrentDisplay(), None, None, nullptr));
    void* q = glXAllocateMemoryNV(256, 0, 1, 1);
    // Made current before q is checked, so that a failed assertion still leaves TearDown with a
    // context.
    ASSERT_TRUE(context_->MakeCurrent());
    ASSERT_NE(q, nullptr);
    free_(q);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

} // namespace
} // namespace nvgl_test
