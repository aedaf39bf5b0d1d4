#!/usr/bin/env python3
"""Manual pages and bash completion of quorvel, quorvel-snap and quorvel-demo, made from the
programs' own --help output at build time, so that neither can drift from the options.

The --help texts give the synopsis, the description, every option with its value and its
explanation, the exit status and the notes. The names of the element types and colour formats
come from quorvel-snap's own message for an unknown one. What a manual page has beyond --help
(its one-line summary, examples, the cross references) is the page text below.

  quorvel-docs.py man PROGRAM --bin DIR --snap PATH --changelog FILE --out FILE.1
  quorvel-docs.py completion PROGRAM --bin DIR --snap PATH --out FILE
  quorvel-docs.py gzip FILE --out FILE.gz    (as gzip -9n: no name, no time, so builds agree)
"""

import argparse
import email.utils
import gzip
import os
import re
import subprocess
import sys

# ---- Page text beyond --help, one entry per program.

PAGES = {
    "quorvel": {
        "summary": "live viewer for raw data in process memory and files",
        "description": [
            "A document names a source (a running process, by executable name or by id, or a "
            "file), an address (a hexadecimal base plus an offset expression times a multiplier) "
            "and an interpretation: an array of numbers drawn as a line graph (1D), a raster of "
            "pixels in one colour format shown as a zoomable image (2D), or a grid of "
            "hexadecimal bytes (TEXT). Sizes, counts, strides and ranges are arithmetic "
            "expressions, evaluated each time they are used.",
            "Quorvel only ever reads: it never writes to the process or to the file.",
        ],
        "examples": [
            (
                "Open the demo's picture and its wave, read once a second:",
                "quorvel-demo &\n"
                "quorvel --process quorvel-demo --base 10000000 --offset 4096 \\\n"
                "        --2d B8G8R8A8 --width 256 --height 256 --auto \\\n"
                "        --new --process quorvel-demo --base 10000000 \\\n"
                "        --offset 790528 --1d float --count 1024",
            ),
            ("Open the documents of a saved session:", "quorvel --session work.session"),
        ],
        "notes": [
            "Reading another process needs the same user and /proc/sys/kernel/yama/ptrace_scope "
            "0, or the CAP_SYS_PTRACE capability on the program, or root. The capability is "
            "given by hand, for instance with \\fBsetcap cap_sys_ptrace=eip /usr/bin/quorvel\\fR; "
            "the package does not give it."
        ],
        "see_also": ["quorvel-snap(1)", "quorvel-demo(1)", "setcap(8)"],
    },
    "quorvel-snap": {
        "summary": "read raw data of a process or a file once and render it without a window",
        "description": [
            "It takes the options of quorvel that name a source, an address and an "
            "interpretation, reads once, and writes the picture as PNG, the clipboard block, "
            "the raw bytes or a hex dump. When a read fails it says why in plain words.",
        ],
        "examples": [
            (
                "Write the demo's picture as PNG:",
                "quorvel-snap --process quorvel-demo --base 10000000 --offset 4096 \\\n"
                "             --2d B8G8R8A8 --width 256 --height 256 -o picture.png",
            ),
            ("The first 64 bytes of a file, 16 a line:", "quorvel-snap --file data.bin --text --bytes 64 --hex"),
        ],
        "notes_title": "PERMISSIONS",
        "see_also": ["quorvel(1)", "quorvel-demo(1)", "setcap(8)"],
    },
    "quorvel-demo": {
        "summary": "a process with live data at a fixed address, to be read by quorvel",
        "description": [
            "It maps a region with a picture, a wave and counters, changes them while it runs "
            "and prints where they lie and the quorvel-snap options that read them. It allows "
            "every process to read it, so the demo can be read without changing any setting.",
        ],
        "extra_options": [("-h, --help", "print the usage and end")],
        "exit_status": "0 after the time given or a signal to stop, 1 when the region cannot be "
        "mapped, 2 for a bad command line.",
        "examples": [("Run for ten seconds with a still pattern:", "quorvel-demo --static --seconds 10")],
        "see_also": ["quorvel(1)", "quorvel-snap(1)"],
    },
}

# Values completed from a list of words, by option; values named FILE... or PATH complete
# file names, "a|b" its words.
VALUE_WORDS = {"--1d": "types", "--2d": "formats", "--process": "processes", "--pid": "pids"}

# ---- Running the programs.


def run(argv):
    # No display is needed for --help; a sanitizer build's leak report at exit is not the text.
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8", ASAN_OPTIONS="detect_leaks=0")
    return subprocess.run(argv, capture_output=True, text=True, env=env, check=False)


def help_text(bin_dir, program):
    result = run([os.path.join(bin_dir, program), "--help"])
    if result.returncode != 0 or not result.stdout.strip():
        sys.exit(f"quorvel-docs: {program} --help gave status {result.returncode} and no text")
    return result.stdout


def vocabulary(snap, option, extra):
    """The quoted names of quorvel-snap's message for an unknown value of option."""
    result = run([snap, "--file", os.devnull, option, "?"] + extra)
    match = re.search(r'use one of (.*)$', result.stderr, re.M)
    if result.returncode != 2 or not match:
        sys.exit(f"quorvel-docs: quorvel-snap {option} ? did not list the names: {result.stderr.strip()}")
    return re.findall(r'"([^"]*)"', match.group(1))


# ---- Reading a --help text.


class Entry:
    def __init__(self, synopsis, text):
        self.synopsis = synopsis
        self.text = text


def split_entry(line, column):
    """An option line: its synopsis, and its explanation where one follows on the line (at the
    column of the explanations, else after two spaces)."""
    if column and len(line) > column and line[column - 1] == " " and line[column] != " ":
        return line[:column].rstrip()[2:], line[column:]
    match = re.match(r"^  (-\S.*?)  +(\S.*)$", line)
    if match and not match.group(2).startswith("["):
        return match.group(1), match.group(2)
    return line.strip(), ""


def explanation_column(lines):
    """The column where explanations begin: the indent of the lines that only continue one."""
    indents = [len(line) - len(line.lstrip(" ")) for line in lines if re.match(r"^ {8,}\S", line)]
    return max(set(indents), key=indents.count) if indents else 0


def parse_help(text, program):
    """Blocks of a --help text: ("usage", lines), ("para", text), ("heading", title),
    ("entry", Entry), ("lines", lines), ("exit", text), ("notes", text)."""
    lines = text.rstrip("\n").split("\n")
    column = explanation_column(lines)
    blocks = []
    usage = []
    i = 0
    while i < len(lines) and (re.match(r"^[Uu]sage: ", lines[i]) or (usage and lines[i].startswith(" ") and
                                                                      lines[i].strip().startswith(program))):
        usage.append(re.sub(r"^[Uu]sage: ", "", lines[i]).strip())
        i += 1
    blocks.append(("usage", usage))
    options_seen = False
    entry = None
    para = []

    def flush():
        nonlocal para
        if para:
            blocks.append(("para", " ".join(para)))
            para = []

    for line in lines[i:]:
        if not line.strip():
            flush()
            entry = None
            continue
        exit_match = re.match(r"^Exit status: (.*)$", line)
        if exit_match:
            flush()
            entry = None
            blocks.append(("exit", exit_match.group(1)))
            continue
        heading = re.match(r"^([A-Z][^:]*):(?: (.*))?$", line)
        if heading and not line.startswith(" "):
            flush()
            entry = None
            blocks.append(("heading", heading.group(1)))
            if heading.group(2):
                para.append(heading.group(2))
            continue
        if re.match(r"^  -", line):
            flush()
            options_seen = True
            synopsis, explanation = split_entry(line, column)
            entry = Entry(synopsis, explanation)
            blocks.append(("entry", entry))
            continue
        if entry is not None and line.startswith("   "):
            stripped = line.strip()
            if not entry.text and (stripped.startswith("[") or stripped.startswith("-")):
                entry.synopsis += " " + stripped
            else:
                entry.text = (entry.text + " " + stripped).strip()
            continue
        if re.match(r"^  +[(|]", line) or (blocks[-1][0] == "lines" and not para and line.startswith("   ")):
            flush()
            if blocks[-1][0] == "lines":
                blocks[-1][1].append(line.strip())
            else:
                blocks.append(("lines", [line.strip()]))
            continue
        entry = None
        if line.startswith(" ") and line.rstrip().endswith(":"):
            flush()
            blocks.append(("para", line.strip()))
            continue
        if not line.startswith(" ") and para and options_seen:
            para.append(line.strip())
            continue
        if not line.startswith(" ") and options_seen:
            flush()
            # A line of its own after the options ("or" between two groups) or the start of the
            # notes; a single word stays a paragraph of its own.
            if re.fullmatch(r"\w+", line.strip()):
                blocks.append(("para", line.strip()))
            else:
                para.append(line.strip())
            continue
        para.append(line.strip())
    flush()
    # Prose after the exit status is the notes.
    seen_exit = False
    out = []
    for kind, value in blocks:
        if kind == "exit":
            seen_exit = True
        if seen_exit and kind == "para":
            kind = "notes"
        out.append((kind, value))
    return out


# ---- Manual pages.


# An option as written in running text (--line-stride, -o): every dash of it is set as \-, which
# is not a place to break the line.
OPTION = re.compile(r"(?<![\w-])--?\w[\w-]*")


def roff_text(text):
    """Plain text for a roff text line: backslashes escaped, option dashes as \\-, no line that
    starts with a control character."""
    text = text.replace("\\", "\\e")
    text = OPTION.sub(lambda m: m.group(0).replace("-", "\\-"), text)
    if text[:1] in (".", "'"):
        text = "\\&" + text
    return text


def roff_keep_escapes(text):
    """Page text that may hold font escapes of its own (\\fB...\\fR)."""
    text = OPTION.sub(lambda m: m.group(0).replace("-", "\\-"), text)
    if text[:1] in (".", "'"):
        text = "\\&" + text
    return text


def roff_synopsis(text, program=None):
    """A synopsis: options and the program's name in bold, value names in italics."""
    out = []
    for token in re.split(r"(\s+|[\[\]()|,])", text):
        if not token:
            continue
        if token in ("[", "]", "(", ")", "|", ",") or token.isspace():
            out.append(token)
        elif token.startswith("-") or token == program or token in ("first", "last"):
            out.append("\\fB" + roff_text(token) + "\\fR")
        elif re.match(r"^[A-Z][A-Za-z.]*$", token) or token == "WxH":
            out.append("\\fI" + roff_text(token) + "\\fR")
        else:
            out.append(roff_text(token))
    return "".join(out)


def changelog_date(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            match = re.match(r"^ -- .*?>  (.*)$", line)
            if match:
                return email.utils.parsedate_to_datetime(match.group(1)).strftime("%Y-%m-%d")
    sys.exit(f"quorvel-docs: no dated entry in {path}")


def man_page(program, blocks, version, date):
    page = PAGES[program]
    title = program.upper().replace("-", "\\-")
    out = [
        f'.TH {title} 1 "{date}" "Quorvel {version}" "User Commands"',
        ".nh",
        ".SH NAME",
        f"{roff_text(program)} \\- {roff_text(page['summary'])}",
        ".SH SYNOPSIS",
    ]
    usage = next(value for kind, value in blocks if kind == "usage")
    for n, line in enumerate(usage):
        if n > 0:
            out.append(".br")
        out.append(roff_synopsis(line, program))
    out.append(".SH DESCRIPTION")
    started_options = False
    exit_text = page.get("exit_status")
    notes = []
    for kind, value in blocks:
        if kind in ("heading", "entry", "lines") and not started_options:
            started_options = True
            for extra in page.get("description", []):
                out.append(".PP")
                out.append(roff_text(extra))
            out.append(".SH OPTIONS")
        if kind == "para":
            out.append(".PP")
            out.append(roff_text(value))
        elif kind == "heading":
            out.append(".SS " + roff_text(value))
        elif kind == "entry":
            out.append(".TP")
            out.append(roff_synopsis(value.synopsis))
            out.append(roff_text(value.text))
        elif kind == "lines":
            out.append(".PP")
            out.append(".RS")
            for n, line in enumerate(value):
                if n > 0:
                    out.append(".br")
                out.append(roff_synopsis(line))
            out.append(".RE")
        elif kind == "exit":
            exit_text = value
        elif kind == "notes":
            notes.append(value)
    for synopsis, text in page.get("extra_options", []):
        out.append(".TP")
        out.append(roff_synopsis(synopsis))
        out.append(roff_text(text))
    if exit_text:
        out.append(".SH EXIT STATUS")
        out.append(roff_text(exit_text))
    notes_text = notes + page.get("notes", [])
    if notes_text:
        out.append(".SH " + page.get("notes_title", "NOTES"))
        for n, text in enumerate(notes_text):
            if n > 0:
                out.append(".PP")
            out.append(roff_keep_escapes(text) if "\\f" in text else roff_text(text))
    if page.get("examples"):
        out.append(".SH EXAMPLES")
        for text, command in page["examples"]:
            out.append(".PP")
            out.append(roff_text(text))
            out.append(".PP")
            out.append(".RS")
            out.append(".nf")
            out.extend(roff_text(line) for line in command.split("\n"))
            out.append(".fi")
            out.append(".RE")
    out.append(".SH SEE ALSO")
    refs = []
    for ref in page["see_also"]:
        name, section = re.match(r"^(.*)\((\d)\)$", ref).groups()
        refs.append(f".BR {roff_text(name)} ({section})")
    for n, ref in enumerate(refs):
        out.append(ref + ("," if n + 1 < len(refs) else ""))
    return "\n".join(out) + "\n"


# ---- Bash completion.


def option_table(blocks, program):
    """Every option of the help text in its order, each with the name of its value ("" none)."""
    texts = []
    for kind, value in blocks:
        if kind == "usage" or kind == "lines":
            texts.extend(value)
        elif kind == "entry":
            texts.append(value.synopsis)
    texts.extend(s for s, _ in PAGES[program].get("extra_options", []))
    options = {}
    for text in texts:
        tokens = re.findall(r"[^\s\[\]()|,]+(?:\|[^\s\[\]()|,]+)*", text)
        for n, token in enumerate(tokens):
            if not re.fullmatch(r"--?[a-z0-9][a-z0-9-]*", token):
                continue
            following = tokens[n + 1] if n + 1 < len(tokens) else ""
            takes = bool(re.fullmatch(r"[A-Z][A-Za-z.]*|WxH|[a-z]+(\|[a-z]+)+", following))
            if token not in options or (takes and not options[token]):
                options[token] = following if takes else ""
    # -o is the short name of --output: it takes the same value.
    for text in texts:
        for short, long_ in re.findall(r"(-[a-zA-Z]), (--[a-z0-9-]+)", text):
            if options.get(long_) and not options.get(short):
                options[short] = options[long_]
    return options


def shell_words(words):
    return " ".join("'" + w.replace("'", "'\\''") + "'" for w in words)


COMPLETION_HEAD = r"""# bash completion for {program}, made from its --help at build time.

# _quorvel_reply CURRENT WORD...: the words that begin with the current word, quoted for the
# command line (within an opened quote as they are).
_quorvel_reply() {{
    local cur=$1 quote= w
    shift
    case $cur in
        \'*|\"*) quote=${{cur:0:1}}; cur=${{cur:1}} ;;
        *) cur=$(printf '%s' "$cur" | sed 's/\\\(.\)/\1/g') ;;
    esac
    COMPREPLY=()
    for w in "$@"; do
        if [[ $w == "$cur"* ]]; then
            if [[ -n $quote ]]; then COMPREPLY+=("$w"); else COMPREPLY+=("$(printf '%q' "$w")"); fi
        fi
    done
}}

# The names and ids of the running processes, as quorvel-snap lists them (the name, a space,
# the id); from /proc when quorvel-snap is not found.
_quorvel_processes() {{
    local field=$1 snap
    snap=$(type -P quorvel-snap)
    if [[ -n $snap ]]; then
        "$snap" --list-processes 2>/dev/null | sed -n "s/^\(.*\) \([0-9][0-9]*\)$/\\$field/p" | sort -u
    elif [[ $field == 2 ]]; then
        ls /proc 2>/dev/null | grep -x '[0-9][0-9]*'
    else
        cat /proc/[0-9]*/comm 2>/dev/null | sort -u
    fi
}}
"""

COMPLETION_FUNCTION = r"""
{function}() {{
    local cur=${{COMP_WORDS[COMP_CWORD]}} prev=
    (( COMP_CWORD > 0 )) && prev=${{COMP_WORDS[COMP_CWORD-1]}}
    COMPREPLY=()
    case $prev in
{cases}
    esac
    local IFS=$'\n'
    _quorvel_reply "$cur" {options}
}}
complete -F {function} {program}
"""


def completion(program, blocks, types, formats):
    options = option_table(blocks, program)
    cases = []
    words = {"types": types, "formats": formats}
    files, nothing = [], []
    for option, value in options.items():
        kind = VALUE_WORDS.get(option)
        if not value:
            continue
        if kind in words:
            cases.append(f"        {option}) local IFS=$'\\n'; _quorvel_reply \"$cur\" {shell_words(words[kind])}; return ;;")
        elif kind == "processes":
            cases.append(f"        {option}) local IFS=$'\\n'; _quorvel_reply \"$cur\" $(_quorvel_processes 1); return ;;")
        elif kind == "pids":
            cases.append(f"        {option}) local IFS=$'\\n'; _quorvel_reply \"$cur\" $(_quorvel_processes 2); return ;;")
        elif "|" in value:
            cases.append(f"        {option}) _quorvel_reply \"$cur\" {shell_words(value.split('|'))}; return ;;")
        elif value.startswith("FILE") or value == "PATH":
            files.append(option)
        else:
            nothing.append(option)
    if files:
        cases.append(f"        {'|'.join(files)})\n"
                     "            compopt -o filenames 2>/dev/null\n"
                     "            local IFS=$'\\n'; COMPREPLY=($(compgen -f -- \"$cur\")); return ;;")
    if nothing:
        cases.append(f"        {'|'.join(nothing)}) return ;;")
    function = "_" + program.replace("-", "_")
    return COMPLETION_HEAD.format(program=program) + COMPLETION_FUNCTION.format(
        function=function, cases="\n".join(cases), options=shell_words(options), program=program)


def write_gzip(source, out):
    with open(source, "rb") as f:
        data = f.read()
    tmp = out + ".tmp"
    with open(tmp, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as z:
        z.write(data)
    os.replace(tmp, out)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "gzip" and sys.argv[3].startswith("--out="):
        write_gzip(sys.argv[2], sys.argv[3][len("--out="):])
        return
    if len(sys.argv) == 5 and sys.argv[1] == "gzip" and sys.argv[3] == "--out":
        write_gzip(sys.argv[2], sys.argv[4])
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["man", "completion"])
    parser.add_argument("program", choices=sorted(PAGES))
    parser.add_argument("--bin", required=True, help="the folder of the program")
    parser.add_argument("--snap", required=True, help="quorvel-snap, for the names of types and formats")
    parser.add_argument("--version", default="")
    parser.add_argument("--changelog")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    blocks = parse_help(help_text(args.bin, args.program), args.program)
    if args.what == "man":
        text = man_page(args.program, blocks, args.version, changelog_date(args.changelog))
    else:
        types = vocabulary(args.snap, "--1d", ["--count", "1"])
        formats = vocabulary(args.snap, "--2d", ["--width", "1", "--height", "1"])
        text = completion(args.program, blocks, types, formats)
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
