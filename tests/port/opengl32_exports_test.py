"""opengl32.dll's export list: its own from the call lists, every other export forwarded."""

import contextlib
import io
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, "port", "opengl32"))
import exports  # noqa: E402

CALLS = os.path.join(ROOT, "port", "nvgl", "core", "calls.h")
WGL = os.path.join(ROOT, "port", "nvgl", "host", "windows", "wgl_calls.h")

# Rows as the lists write them: continuations, comments, parameters holding parentheses and
# commas, and the three-column rows of the ARB list among them.
FIXTURE_CALLS = r"""
// X(sym, gl, void, Commented, ()) is not a row
#define SOME_CALLS(X)                                                 \
    X(sym, gl, void, Enable, (GLenum))                                \
    X(sym, local, void, Hidden, (GLenum))                             \
    X(proc, gl, void, ActiveTexture, (GLenum))                        \
    X(sym, gl, const GLubyte*, GetString,                             \
      (GLenum))                                                       \
    X(sym, gl, void, Callback, (GLenum, void (*)(int, int)))          \
    /* X(sym, gl, void, Gone, ()) */
#define OTHER_CALLS(X)                                                \
    X(required, PFNGLGENPROGRAMSARBPROC, GenProgramsARB)
#define FIELD(host, port, ret, name, params) ret name params;
"""
FIXTURE_WGL = ("#define SOME_WGL(X) X(BOOL, MakeCurrent, (HDC, HGLRC))"
               " X(PROC, GetProcAddress, (LPCSTR))\n")


def nm_lines(symbols):
    """nm's output for an import library with these stubs, and the data beside them."""
    lines = ["", "d000001.o:", "00000000 I __imp__unrelated"]
    for s in symbols:
        lines += ["00000000 T " + s, "00000000 I __imp_" + s]
    return "\n".join(lines) + "\n"


I686 = ["_glEnable@4", "_glGetString@4", "_glCallback@8", "_glAccum@8", "_wglMakeCurrent@8",
        "_wglGetProcAddress@4", "_wglSwapBuffers@4", "_GlmfEndPlayback@4", "_glHidden@4"]
X86_64 = [s.lstrip("_").split("@")[0] for s in I686]


class Rows(unittest.TestCase):
    def test_own_are_the_gl_and_wgl_rows(self):
        own, by_name = exports.own_calls(FIXTURE_CALLS, FIXTURE_WGL)
        self.assertEqual(own, {"glEnable", "glActiveTexture", "glGetString", "glCallback",
                               "wglMakeCurrent", "wglGetProcAddress"})
        # Only what every opengl32.dll exports must be in the import library: not
        # glActiveTexture, which the host offers through its GetProcAddress.
        self.assertEqual(sorted(by_name), ["glCallback", "glEnable", "glGetString",
                                           "wglGetProcAddress", "wglMakeCurrent"])

    def test_rows_are_those_the_preprocessor_expands(self):
        # Every list macro of the real lists, expanded by the compiler into X(...) rows again:
        # the generator must see exactly those, whatever the lists are called.
        compiler = os.environ.get("LUMIVANE_CXX")
        if not compiler:
            self.skipTest("LUMIVANE_CXX names no C++ compiler")
        for path in (CALLS, WGL):
            with open(path) as f:
                text = f.read()
            lists = re.findall(r"#define\s+(\w+)\(X\)", text)
            self.assertTrue(lists, path)
            unit = '#include "%s"\n#define ROW(...) X(__VA_ARGS__)\n' % path + "".join(
                "%s(ROW)\n" % name for name in lists)
            expanded = subprocess.run([compiler, "-E", "-P", "-x", "c++", "-"], input=unit,
                                      capture_output=True, text=True, check=True).stdout
            squeeze = lambda rows: [[c.replace(" ", "") for c in r] for r in rows]  # noqa: E731
            self.assertEqual(squeeze(exports.rows(text)), squeeze(exports.rows(expanded)), path)

    def test_the_real_lists_name_the_wgl_calls_the_dll_defines(self):
        with open(CALLS) as f, open(WGL) as g:
            own, _ = exports.own_calls(f.read(), g.read())
        self.assertTrue({"wglMakeCurrent", "wglDeleteContext", "wglGetProcAddress",
                         "glEnable", "glGetString"} <= own)
        self.assertNotIn("glActiveTextureARB", own)  # the program's own pointer's name

    def test_lists_that_cannot_be_right_are_refused(self):
        good_wgl = "#define W(X) X(BOOL, MakeCurrent, (HDC, HGLRC))\n"
        for calls, wgl, says in (
                ("#define C(X) X(sym, gl, void, Enable, (GLenum)) X(sym, gl, void, Enable, ())\n",
                 good_wgl, "more than once: glEnable"),
                ("#define C(X) X(sym, gl, void, Enable, (GLenum))\n",
                 good_wgl + "#define V(X) X(BOOL, MakeCurrent, (HDC, HGLRC))\n",
                 "more than once: wglMakeCurrent"),
                ("#define C(X) X(dlsym, gl, void, Enable, (GLenum))\n", good_wgl,
                 "dlsym, gl"),
                ("#define C(X) X(sym, gl, void, Enable, (GLenum))\n",
                 "#define W(X) X(MakeCurrent, (HDC, HGLRC))\n", "2 columns"),
                ("#define C(X) X(sym, gl, void, Enable, (GLenum)\n", good_wgl, "never closed"),
                ("#define C(X) X(sym, local, void, Enable, (GLenum))\n", good_wgl,
                 "no `gl` rows"),
                ("#define C(X) X(sym, gl, void, Enable, (GLenum))\n", "", "no wgl rows")):
            with self.assertRaises(exports.Failure) as e:
                exports.own_calls(calls, wgl)
            self.assertIn(says, str(e.exception))


class Generate(unittest.TestCase):
    def generate(self, arch, symbols):
        own, by_name = exports.own_calls(FIXTURE_CALLS, FIXTURE_WGL)
        return exports.generate(exports.Arch(arch), exports.import_symbols(nm_lines(symbols)),
                                own, by_name, "libopengl32.a")

    def test_every_import_is_exported_own_or_forwarded(self):
        for arch, symbols, decorated in (("i686", I686, True), ("x86_64", X86_64, False)):
            assembler, definition, listing, own, forwarded = self.generate(arch, symbols)
            self.assertEqual((own, forwarded), (5, 4), arch)
            # In the order of the linker's names; glHidden's row is `local`: the system's.
            self.assertEqual(listing.split("\n"), [
                "forwarded GlmfEndPlayback", "forwarded glAccum", "own glCallback",
                "own glEnable", "own glGetString", "forwarded glHidden", "own wglGetProcAddress",
                "own wglMakeCurrent", "forwarded wglSwapBuffers", ""], arch)
            lines = definition.split("\n")
            self.assertEqual(lines[:2], ["LIBRARY opengl32.dll", "EXPORTS"], arch)
            self.assertEqual([line.split()[0] for line in lines[2:-1]],
                             [line.split()[1] for line in listing.split("\n")[:-1]], arch)
            self.assertIn("  glAccum = glAccum@8" if decorated else "  glAccum", lines, arch)
            self.assertIn("  glEnable = glEnable@4" if decorated else "  glEnable", lines, arch)
            # A stub for each forwarded export only, under the linker's name, with its slot.
            prefix = "_" if decorated else ""
            stubs = re.findall(r"\.globl (\S+)\n", assembler)
            self.assertEqual(stubs, [prefix + "nvgl_forward_names", prefix + "nvgl_forward_table"]
                             + sorted(s for s in symbols if "Glmf" in s or "Accum" in s
                                      or "Hidden" in s or "SwapBuffers" in s), arch)
            self.assertEqual(re.findall(r'name_\d+: \.asciz "(\w+)"', assembler),
                             ["GlmfEndPlayback", "glAccum", "glHidden", "wglSwapBuffers"], arch)
            self.assertEqual(len(re.findall(r"^thunk_\d+:$", assembler, re.M)), 4, arch)
            word = ".long" if decorated else ".quad"
            self.assertEqual(len(re.findall(r"  %s thunk_\d+" % word, assembler)), 4, arch)
            self.assertIn(("jmp *_nvgl_forward_table+12" if decorated
                           else "jmp *nvgl_forward_table+24(%rip)"), assembler, arch)

    def test_an_import_library_without_a_listed_export_is_refused(self):
        for arch, symbols in (("i686", I686), ("x86_64", X86_64)):
            for missing in ("glGetString", "wglMakeCurrent"):
                kept = [s for s in symbols if missing not in s]
                with self.assertRaises(exports.Failure) as e:
                    self.generate(arch, kept)
                self.assertIn(missing, str(e.exception), arch)

    def test_a_failed_run_says_why_and_writes_nothing(self):
        with tempfile.TemporaryDirectory() as d:
            out = [os.path.join(d, n) for n in ("forwarding.s", "opengl32.def", "exports.txt")]
            for nm, arch, says in (("false", "i686", "false lib.a failed (exit code 1)"),
                                   ("true", "i686", "no functions in lib.a"),
                                   ("true", "arm", "unknown architecture arm")):
                said = io.StringIO()
                with contextlib.redirect_stderr(said):
                    code = exports.main(["--arch", arch, "--nm", nm, "--import-library", "lib.a",
                                         "--calls", CALLS, "--wgl", WGL, "--assembler", out[0],
                                         "--def", out[1], "--list", out[2]])
                self.assertEqual(code, 1, says)
                self.assertIn(says, said.getvalue())
                self.assertEqual(os.listdir(d), [], says)

if __name__ == "__main__":
    unittest.main()
