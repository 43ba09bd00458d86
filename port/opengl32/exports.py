#!/usr/bin/env python3
"""Writes opengl32.dll's export list and the forwarding of every export it does not define.

    exports.py --arch i686|x86_64 --nm NM --import-library libopengl32.a
               --calls nvgl/core/calls.h --wgl nvgl/host/windows/wgl_calls.h
               --assembler forwarding.s --def opengl32.def --list exports.txt

The DLL exports every function of MinGW's import library of the system's opengl32.dll. Its
own are the `gl` rows of the call lists (the port's definitions under the GL's own names) and
the wgl rows; each of the others is a stub that jumps through a slot of a table, the slot
first holding a thunk that looks the system's function up, stores it there and jumps on.
The list file names each export `own` or `forwarded`.

Rows are read by their shape, X(column, ...), whatever the list macro is called: a call row
has five columns (how the host offers it, the port's definition, return type, name,
parameters), a wgl row three (return type, name, parameters).
"""
import argparse
import re
import subprocess
import sys

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")


class Failure(Exception):
    pass


def rows(text):
    """The columns of every X(...) row, comments dropped and continuations joined."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = text.replace("\\\n", " ")
    found = []
    for start in re.finditer(r"\bX\(", text):
        depth, at, columns, column = 1, start.end(), [], []
        while depth > 0:
            if at == len(text):
                raise Failure("a row is never closed: " + text[start.start():start.start() + 60])
            c = text[at]
            at += 1
            if c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
                if depth == 0:
                    break
            elif c == "," and depth == 1:
                columns.append("".join(column).strip())
                column = []
                continue
            column.append(c)
        columns.append("".join(column).strip())
        found.append([" ".join(c.split()) for c in columns])
    return found


def own_calls(calls_text, wgl_text):
    """The names the DLL defines itself, and those of them every opengl32.dll must export."""
    own, by_name = [], []
    for columns in rows(calls_text):
        if len(columns) != 5:
            continue  # the rows of the other lists (ARB: need, type, name)
        host, port, _, name, _ = columns
        if host not in ("sym", "proc") or port not in ("gl", "local"):
            raise Failure("a call row with columns " + ", ".join(columns[:2]) +
                          ": expected sym|proc, gl|local")
        if port == "gl":
            own.append("gl" + name)
            if host == "sym":
                by_name.append("gl" + name)
    if not own:
        raise Failure("no `gl` rows in the call lists")
    wgl = []
    for columns in rows(wgl_text):
        if len(columns) != 3:
            raise Failure("a wgl row with %d columns: expected return type, name, parameters"
                          % len(columns))
        wgl.append("wgl" + columns[1])
    if not wgl:
        raise Failure("no wgl rows")
    own += wgl
    by_name += wgl
    for name in own:
        if not IDENT.match(name):
            raise Failure("not a name: " + name)
    twice = sorted({n for n in own if own.count(n) > 1})
    if twice:
        raise Failure("listed more than once: " + ", ".join(twice))
    return set(own), by_name


def import_symbols(nm_output):
    """The import library's defined code symbols (its stubs), as the linker names them."""
    symbols = set()
    for line in nm_output.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] == "T":
            symbols.add(fields[2])
    return sorted(symbols)


class Arch:
    def __init__(self, name):
        if name not in ("i686", "x86_64"):
            raise Failure("unknown architecture " + name)
        self.i686 = name == "i686"
        self.prefix = "_" if self.i686 else ""  # i686 C names carry an underscore
        self.word = ".long" if self.i686 else ".quad"
        self.size = 4 if self.i686 else 8

    def export(self, symbol):
        """(exported name, the name the linker resolves it to) of a symbol; None for others.

        i686: _name@N, exported undecorated; x86_64: name."""
        internal = symbol[len(self.prefix):] if symbol.startswith(self.prefix) else symbol
        name = re.sub(r"@[0-9]+\Z", "", internal)
        if not IDENT.match(name):
            return None
        return name, internal

    def stub(self, index, symbol):
        slot = "%snvgl_forward_table+%d" % (self.prefix, index * self.size)
        if self.i686:
            jump, load = "jmp *" + slot, "pushl $%d" % index
        else:
            jump, load = "jmp *%s(%%rip)" % slot, "movl $%d, %%eax" % index
        return (f"  .globl {symbol}\n{symbol}:\n  {jump}\n"
                f"thunk_{index}:\n  {load}\n  jmp first_call\n")

    def first_call(self):
        if self.i686:
            # The stack holds the index above the caller's return address and arguments,
            # which stay untouched.
            return ("first_call:\n"
                    "  call _nvgl_forward_resolve\n"
                    "  addl $4, %esp\n"
                    "  jmp *%eax\n")
        # The argument registers are kept across the lookup; the stack is 16-byte aligned for
        # it.
        return ("first_call:\n"
                "  pushq %rcx\n  pushq %rdx\n  pushq %r8\n  pushq %r9\n"
                "  subq $104, %rsp\n"
                "  movaps %xmm0, 32(%rsp)\n  movaps %xmm1, 48(%rsp)\n"
                "  movaps %xmm2, 64(%rsp)\n  movaps %xmm3, 80(%rsp)\n"
                "  movl %eax, %ecx\n"
                "  call nvgl_forward_resolve\n"
                "  movaps 32(%rsp), %xmm0\n  movaps 48(%rsp), %xmm1\n"
                "  movaps 64(%rsp), %xmm2\n  movaps 80(%rsp), %xmm3\n"
                "  addq $104, %rsp\n"
                "  popq %r9\n  popq %r8\n  popq %rdx\n  popq %rcx\n"
                "  jmp *%rax\n")


def generate(arch, symbols, own, by_name, source):
    """(assembler, def file, list file, own count, forwarded count)."""
    exports = {}
    for symbol in symbols:
        named = arch.export(symbol)
        if named is not None:
            exports.setdefault(named[0], (symbol, named[1]))
    missing = [n for n in by_name if n not in exports]
    if missing:
        raise Failure("every opengl32.dll exports these, but the import library lacks them: " +
                      ", ".join(missing))
    definition = ["LIBRARY opengl32.dll", "EXPORTS"]
    listing, names, table, stubs = [], [], [], []
    for name, (symbol, internal) in exports.items():
        definition.append("  " + name if internal == name else "  %s = %s" % (name, internal))
        if name in own:
            listing.append("own " + name)
            continue
        listing.append("forwarded " + name)
        index = len(stubs)
        names.append('name_%d: .asciz "%s"\n' % (index, name))
        table.append("  %s thunk_%d\n" % (arch.word, index))
        stubs.append(arch.stub(index, symbol))
    prefix = arch.prefix
    assembler = "".join(
        [f"# Generated by exports.py from {source}: do not edit.\n",
         "# Each export jumps through its slot; a slot first holds a thunk that looks the\n"
         "# system's function up, stores it in the slot and jumps there.\n",
         '  .section .rdata,"dr"\n'] + names +
        ["  .p2align 3\n", f"  .globl {prefix}nvgl_forward_names\n",
         f"{prefix}nvgl_forward_names:\n"] +
        ["  %s name_%d\n" % (arch.word, i) for i in range(len(names))] +
        ["  .data\n", "  .p2align 3\n", f"  .globl {prefix}nvgl_forward_table\n",
         f"{prefix}nvgl_forward_table:\n"] + table + ["  .text\n"] + stubs + [arch.first_call()])
    own_count = len(exports) - len(stubs)
    return (assembler, "\n".join(definition) + "\n", "\n".join(listing) + "\n", own_count,
            len(stubs))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for option in ("arch", "nm", "import-library", "calls", "wgl", "assembler", "def", "list"):
        parser.add_argument("--" + option, required=True)
    args = vars(parser.parse_args(argv))
    library = args["import_library"]
    try:
        arch = Arch(args["arch"])
        with open(args["calls"]) as f:
            calls_text = f.read()
        with open(args["wgl"]) as f:
            wgl_text = f.read()
        own, by_name = own_calls(calls_text, wgl_text)
        run = subprocess.run([args["nm"], library], capture_output=True, text=True)
        if run.returncode != 0:
            raise Failure("%s %s failed (exit code %d) %s" %
                          (args["nm"], library, run.returncode, run.stderr.strip()))
        symbols = import_symbols(run.stdout)
        if not symbols:
            raise Failure("no functions in " + library)
        assembler, definition, listing, defined, forwarded = generate(
            arch, symbols, own, by_name, library)
        for path, text in ((args["assembler"], assembler), (args["def"], definition),
                           (args["list"], listing)):
            with open(path, "w") as f:
                f.write(text)
    except (Failure, OSError) as e:
        print("exports.py: " + str(e), file=sys.stderr)
        return 1
    print("opengl32: %d exports, %d defined by the emulation, %d forwarded (each in %s)" %
          (defined + forwarded, defined, forwarded, args["list"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
