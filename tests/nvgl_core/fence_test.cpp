// Fences: names, state, completion, errors, lists, and one context's fences not another's.
#include "support/nvgl_context.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

namespace nvgl_test {
namespace {

// Exercises the fence calls through entry points fetched in SetUp, on a fresh context. The tests
// follow a fence from a generated name, which is no fence yet, through being set, tested or
// finished, to being deleted, and check the errors pending along the way. They also cover which
// calls a display list records, how two contexts keep their names apart, and a host without sync
// objects. Reading the errors clears them, so each check of Errors() covers only what came after
// the one before.
class FenceGL : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // stop by itself before it uses a context that may not work.
        if (HasFatalFailure())
            return;
        gen_ = Proc<PFNGLGENFENCESNVPROC>("glGenFencesNV");
        delete_ = Proc<PFNGLDELETEFENCESNVPROC>("glDeleteFencesNV");
        set_ = Proc<PFNGLSETFENCENVPROC>("glSetFenceNV");
        test_ = Proc<PFNGLTESTFENCENVPROC>("glTestFenceNV");
        finish_ = Proc<PFNGLFINISHFENCENVPROC>("glFinishFenceNV");
        is_ = Proc<PFNGLISFENCENVPROC>("glIsFenceNV");
        get_ = Proc<PFNGLGETFENCEIVNVPROC>("glGetFenceivNV");
        // A missing function ends the test here; the tests call these pointers without checking
        // them again.
        ASSERT_TRUE(gen_ && delete_ && set_ && test_ && finish_ && is_ && get_)
            << "fences are not offered";
    }

    GLint Fenceiv(GLuint fence, GLenum pname) const {
        // -1 is neither a status nor a condition, so a query that writes nothing shows up in the
        // result.
        GLint v = -1;
        get_(fence, pname, &v);
        return v;
    }

    // Polls the fence until it completes, for at most a generous while.
    bool CompletesInTime(GLuint fence) const {
        // A steady clock keeps the limit right when the system time changes. A fence that never
        // completes gives false after 30 seconds instead of hanging the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (test_(fence) == GL_TRUE)
                return true;
        }
        return false;
    }

    PFNGLGENFENCESNVPROC gen_ = nullptr;
    PFNGLDELETEFENCESNVPROC delete_ = nullptr;
    PFNGLSETFENCENVPROC set_ = nullptr;
    PFNGLTESTFENCENVPROC test_ = nullptr;
    PFNGLFINISHFENCENVPROC finish_ = nullptr;
    PFNGLISFENCENVPROC is_ = nullptr;
    PFNGLGETFENCEIVNVPROC get_ = nullptr;
};

TEST_F(FenceGL, GeneratedNamesAreUnusedAndNoFencesUntilSet) {
    // Name 2 becomes a fence before any name is generated, so glGenFencesNV has to step over it.
    set_(2, GL_ALL_COMPLETED_NV); // any name will do, generated or not
    GLuint names[4] = {};
    gen_(4, names);
    std::set<GLuint> seen(names, names + 4);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.count(0), 0u);
    EXPECT_EQ(seen.count(2), 0u) << "a fence's name handed out again";
    for (GLuint n : names)
        EXPECT_EQ(is_(n), GL_FALSE) << n;
    EXPECT_EQ(is_(2), GL_TRUE);
    GLuint more[2] = {};
    // The first four names are still not fences, yet they are reserved: a second call must not
    // hand them out again.
    gen_(2, more);
    for (GLuint n : more)
        EXPECT_EQ(seen.count(n), 0u) << n;
    // Deleted, a name is unused again; unused names among those deleted are ignored.
    const GLuint gone[3] = {2, names[0], 999999};
    // One call mixes a set fence, a name generated but never set, and a name never seen; only the
    // first has a fence to delete, and none of them raises an error.
    delete_(3, gone);
    EXPECT_EQ(is_(2), GL_FALSE);
    set_(names[1], GL_ALL_COMPLETED_NV);
    EXPECT_EQ(is_(names[1]), GL_TRUE);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(FenceGL, ASetFenceCompletesAndStaysComplete) {
    GLuint fence = 0;
    gen_(1, &fence);
    glClear(GL_COLOR_BUFFER_BIT);
    set_(fence, GL_ALL_COMPLETED_NV);
    // The condition can be asked for while the fence is still pending; the query does not wait.
    EXPECT_EQ(Fenceiv(fence, GL_FENCE_CONDITION_NV), GLint(GL_ALL_COMPLETED_NV));
    EXPECT_TRUE(CompletesInTime(fence));
    EXPECT_EQ(Fenceiv(fence, GL_FENCE_STATUS_NV), GL_TRUE);
    EXPECT_EQ(test_(fence), GL_TRUE);

    // Set again, it waits for the new command; finished, it is complete at once.
    glClear(GL_COLOR_BUFFER_BIT);
    set_(fence, GL_ALL_COMPLETED_NV);
    finish_(fence);
    EXPECT_EQ(test_(fence), GL_TRUE);
    EXPECT_EQ(Fenceiv(fence, GL_FENCE_STATUS_NV), GL_TRUE);

    // Several at once, finished out of order, and one deleted while pending.
    GLuint fences[3] = {};
    gen_(3, fences);
    for (GLuint f : fences) {
        glClear(GL_COLOR_BUFFER_BIT);
        set_(f, GL_ALL_COMPLETED_NV);
    }
    delete_(1, &fences[1]);
    // Fences complete in the order they were set, so finishing the third means the first is
    // complete too, without a wait of its own.
    finish_(fences[2]);
    EXPECT_EQ(test_(fences[0]), GL_TRUE) << "completed before a later fence";
    EXPECT_EQ(is_(fences[1]), GL_FALSE);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(FenceGL, EveryErrorOfTheExtension) {
    GLuint generated = 0;
    gen_(1, &generated);
    const GLuint kSet = 7;
    set_(kSet, GL_ALL_COMPLETED_NV);
    // kSet is finished here so that its status is GL_TRUE from the start; each case below then
    // checks that the failed call left it so.
    finish_(kSet);
    // Stays -1 throughout: the glGetFenceivNV calls that are given it are all refused and must not
    // write.
    GLint value = -1;
    struct Case {
        const char* what;
        std::function<GLboolean()> call; // what the call returns (GL_FALSE for none)
        GLenum error;
        GLboolean result;
    };
    // Wraps a call that returns nothing so that it fits the table, with GL_FALSE as its result.
    auto none = [](std::function<void()> f) {
        return [f] {
            f();
            return GLboolean(GL_FALSE);
        };
    };
    // glTestFenceNV on a name that is no fence raises an error and still returns GL_TRUE, so a
    // program polling in a loop does not spin for ever. glIsFenceNV on such a name is no error at
    // all.
    const Case cases[] = {
        {"glGenFencesNV -1", none([&] { gen_(-1, &generated); }), GL_INVALID_VALUE, GL_FALSE},
        {"glGenFencesNV INT_MIN", none([&] { gen_(INT_MIN, &generated); }), GL_INVALID_VALUE,
         GL_FALSE},
        {"glDeleteFencesNV -1", none([&] { delete_(-1, &kSet); }), GL_INVALID_VALUE, GL_FALSE},
        {"glSetFenceNV another condition", none([&] { set_(kSet, GL_FENCE_STATUS_NV); }),
         GL_INVALID_ENUM, GL_FALSE},
        {"glTestFenceNV generated, never set", [&] { return test_(generated); },
         GL_INVALID_OPERATION, GL_TRUE},
        {"glTestFenceNV never made", [&] { return test_(4242); }, GL_INVALID_OPERATION, GL_TRUE},
        {"glFinishFenceNV generated, never set", none([&] { finish_(generated); }),
         GL_INVALID_OPERATION, GL_FALSE},
        {"glGetFenceivNV never made", none([&] { get_(4242, GL_FENCE_STATUS_NV, &value); }),
         GL_INVALID_OPERATION, GL_FALSE},
        {"glGetFenceivNV another name", none([&] { get_(kSet, GL_ALL_COMPLETED_NV, &value); }),
         GL_INVALID_ENUM, GL_FALSE},
        {"glIsFenceNV generated, never set", [&] { return is_(generated); }, GL_NO_ERROR, GL_FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.result) << c.what;
        if (c.error == GL_NO_ERROR)
            EXPECT_THAT(Errors(), ::testing::IsEmpty()) << c.what;
        else
            EXPECT_THAT(Errors(), ::testing::ElementsAre(c.error)) << c.what;
        EXPECT_EQ(value, -1) << c.what << " wrote an answer";
        EXPECT_EQ(is_(kSet), GL_TRUE) << c.what;
        EXPECT_EQ(Fenceiv(kSet, GL_FENCE_STATUS_NV), GL_TRUE) << c.what;
        EXPECT_EQ(is_(generated), GL_FALSE) << c.what;
    }
    // Between glBegin and glEnd every command is refused.
    const std::function<void()> inside[] = {
        [&] { gen_(1, &generated); },
        [&] { delete_(1, &kSet); },
        [&] { set_(kSet, GL_ALL_COMPLETED_NV); },
        [&] { test_(kSet); },
        [&] { finish_(kSet); },
        [&] { EXPECT_EQ(is_(kSet), GL_FALSE); },
        [&] { get_(kSet, GL_FENCE_CONDITION_NV, &value); },
    };
    for (size_t i = 0; i < sizeof inside / sizeof inside[0]; ++i) {
        glBegin(GL_POINTS);
        inside[i]();
        glEnd();
        // Exactly one error: the refused command's own. glEnd adds none, and the fence outlives
        // even the refused delete.
        EXPECT_THAT(Errors(), ::testing::ElementsAre(GLenum(GL_INVALID_OPERATION))) << i;
        EXPECT_EQ(value, -1) << i;
        EXPECT_EQ(is_(kSet), GL_TRUE) << i;
    }
}

TEST_F(FenceGL, ListsKeepSetFenceAndRunTheRestAtOnce) {
    GLuint names[2] = {};
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    gen_(2, names); // at once
    set_(names[0], GL_ALL_COMPLETED_NV);
    set_(names[1], GL_FENCE_CONDITION_NV); // its error when the list runs
    // Answered at once, while the glSetFenceNV before it is only recorded, so the name is not a
    // fence yet.
    const GLboolean compiledIs = is_(names[0]);
    glEndList();
    EXPECT_NE(names[0], 0u);
    EXPECT_EQ(compiledIs, GL_FALSE);
    EXPECT_EQ(is_(names[0]), GL_FALSE);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
    glCallList(list);
    // Only the second glSetFenceNV fails, for its condition; the first still makes names[0] a
    // fence.
    EXPECT_THAT(Errors(), ::testing::ElementsAre(GLenum(GL_INVALID_ENUM)));
    EXPECT_EQ(is_(names[0]), GL_TRUE);
    EXPECT_EQ(is_(names[1]), GL_FALSE);
    finish_(names[0]);
    // Compiled and executed, the fence is set as the list is made, and again when it runs.
    const GLuint other = glGenLists(1);
    glNewList(other, GL_COMPILE_AND_EXECUTE);
    set_(names[1], GL_ALL_COMPLETED_NV);
    glEndList();
    EXPECT_EQ(is_(names[1]), GL_TRUE);
    finish_(names[1]);
    // With both names deleted, only the recorded glSetFenceNV in `other` can make names[1] a fence
    // again.
    delete_(2, names);
    glCallList(other);
    EXPECT_EQ(is_(names[1]), GL_TRUE);
    // Deleting and finishing in a list run at once too.
    glNewList(list, GL_COMPILE);
    finish_(names[1]);
    delete_(1, &names[1]);
    glEndList();
    EXPECT_EQ(is_(names[1]), GL_FALSE);
    // The list is empty, since the finish and the delete ran while it was being made; calling it
    // changes nothing and raises no error.
    glCallList(list);
    EXPECT_EQ(is_(names[1]), GL_FALSE);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
    glDeleteLists(list, 1);
    glDeleteLists(other, 1);
}

TEST_F(FenceGL, EachContextHasFencesOfItsOwn) {
    set_(3, GL_ALL_COMPLETED_NV);
    {
        GLContext other;
        ASSERT_TRUE(other.ok());
        // The new context is current now, and a fence set in the fixture's context must not be
        // seen from it.
        EXPECT_EQ(is_(3), GL_FALSE);
        set_(5, GL_ALL_COMPLETED_NV);
        EXPECT_TRUE(CompletesInTime(5));
        ASSERT_TRUE(context_->MakeCurrent());
        EXPECT_EQ(is_(5), GL_FALSE);
        EXPECT_EQ(is_(3), GL_TRUE);
    }
    // The GLContext of gl_context.h releases whatever context is current when it is destroyed, so
    // the fixture's must be made current again before any more GL calls.
    ASSERT_TRUE(context_->MakeCurrent());
    EXPECT_TRUE(CompletesInTime(3));
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

// nvgl_fences_over_finish_test runs the fence tests on a host made to lack sync objects
// (GL 2.1, without GL_ARB_sync); this one proves the host is such a host there.
TEST_F(FenceGL, WithoutTheHostsSyncObjectsFencesRideOnFinish) {
    // Without the variable the host may well have sync objects, and the checks below would fail
    // for no fault of the port.
    if (std::getenv("LUMIVANE_TEST_NO_SYNC") == nullptr)
        GTEST_SKIP() << "run by nvgl_fences_over_finish_test, on a host without sync objects";
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    ASSERT_EQ(std::sscanf(version, "%d.%d", &major, &minor), 2);
    // Sync objects are core from GL 3.2, so a host at 3.2 or above would have them whatever its
    // extension string says. "2.1" is read as major 2, minor 1 and passes.
    ASSERT_TRUE(major < 3 || (major == 3 && minor < 2)) << version;
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_EQ(extensions.find("GL_ARB_sync"), std::string::npos);
    set_(1, GL_ALL_COMPLETED_NV);
    EXPECT_EQ(test_(1), GL_TRUE); // learnt through glFinish at once
    set_(1, GL_ALL_COMPLETED_NV);
    finish_(1);
    EXPECT_EQ(Fenceiv(1, GL_FENCE_STATUS_NV), GL_TRUE);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

} // namespace
} // namespace nvgl_test
