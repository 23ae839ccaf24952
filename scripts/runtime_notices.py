#!/usr/bin/python3
# Prints, verbatim, the paragraphs of Debian's mingw-w64 copyright file that
# cover what the Windows programs link statically: the runtime (mingw-w64-crt,
# and the project's own default paragraph) and winpthreads, each followed by
# the stand-alone licence texts its paragraphs name but do not hold.
#
#   scripts/runtime_notices.py [/usr/share/doc/mingw-w64-common/copyright]
import re
import sys

LINKED = ("*", "mingw-w64-crt/", "mingw-w64-libraries/winpthreads/")
NOT_LINKED = ("mingw-w64-crt/profile/", "mingw-w64-libraries/winpthreads/tests_pthread/")


def paragraphs(text):
    return [p.strip("\n") for p in re.split(r"\n[ \t]*\n", text) if p.strip()]


def field(paragraph, name):
    m = re.search(r"^" + name + r":[ \t]*(.*(?:\n[ \t]+\S.*)*)", paragraph, re.M)
    return m.group(1).split() if m else []


def linked(files):
    return any(f == "*" or f.startswith(LINKED[1:]) for f in files) and not all(f.startswith(NOT_LINKED) for f in files)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/doc/mingw-w64-common/copyright"
    all_paragraphs = paragraphs(open(path, encoding="utf-8").read())
    chosen = [p for p in all_paragraphs if linked(field(p, "Files"))]
    if not chosen:
        sys.exit(f"runtime_notices: no runtime paragraphs in {path}")
    # A paragraph whose License field is a name alone points to a stand-alone one.
    wanted = []
    for p in chosen:
        if not re.search(r"^License:.*\n[ \t]+\S", p, re.M):
            for name in re.split(r"\s+(?:and|or)\s+", " ".join(field(p, "License"))):
                if name and name not in wanted:
                    wanted.append(name)
    texts = {field(p, "License")[0]: p for p in all_paragraphs if p.startswith("License:") and field(p, "License")}
    missing = [n for n in wanted if n not in texts and n != "public-domain"]
    if missing:
        sys.exit(f"runtime_notices: no text for {' '.join(missing)} in {path}")
    print("\n\n".join(chosen + [texts[n] for n in wanted if n in texts]))


if __name__ == "__main__":
    main()
