#!/usr/bin/python3
# Turns the Markdown guide into one self-contained HTML page: Debian's
# python3-markdown does the Markdown, the images beside the guide are
# embedded as data: URIs, so the page can be copied alone. "@VERSION@" in
# the text becomes the version given.
#
#   guide_html.py GUIDE.md OUT.html VERSION
import base64
import html
import os
import re
import sys

import markdown

STYLE = """
body { font-family: "IPAPGothic", "Meiryo", "MS PGothic", sans-serif; max-width: 60em;
       margin: 2em auto; padding: 0 1em; line-height: 1.6; color: #222; }
h1 { border-bottom: 3px solid #256f95; padding-bottom: .2em; }
h2 { border-left: 6px solid #256f95; padding-left: .4em; margin-top: 2em; }
h3 { margin-top: 1.5em; }
table { border-collapse: collapse; margin: 1em 0; width: 100%; }
th, td { border: 1px solid #999; padding: .25em .6em; vertical-align: top; text-align: left; }
th { background: #e8f0f5; }
code, pre { font-family: "IPAGothic", "MS Gothic", monospace; background: #f4f4f4; }
/* Command blocks wrap at spaces, never inside a word (keep-all: nor between
   Japanese letters), small enough for the guide's widest line on A4; a word
   longer than a line is broken rather than run off the paper. */
pre { padding: .6em; font-size: 80%; white-space: pre-wrap; word-break: keep-all; overflow-wrap: anywhere; }
img { max-width: 100%; border: 1px solid #ccc; }
figure { margin: 1em 0; break-inside: avoid; page-break-inside: avoid; }
figcaption { font-size: 90%; color: #555; break-before: avoid; page-break-before: avoid; }
.missing { border: 1px dashed #c00; padding: .5em; color: #c00; }
nav.toc ul { list-style: none; padding-left: 1em; }
@page { size: A4; margin: 15mm 15mm 18mm; }
@media print { body { max-width: none; margin: 0; padding: 0; } h2, h3 { break-after: avoid; page-break-after: avoid; }
  img { max-height: 200mm; object-fit: contain; } tr { break-inside: avoid; } }
"""


def main():
    source, out, version = sys.argv[1:4]
    folder = os.path.dirname(os.path.abspath(source))
    with open(source, encoding="utf-8") as f:
        text = f.read().replace("@VERSION@", version)
    body = markdown.markdown(text, extensions=["tables", "toc", "fenced_code", "attr_list"],
                             extension_configs={"toc": {"toc_depth": "2-3"}})
    missing = []

    def embed(match):
        alt, src = html.unescape(match.group(1)), html.unescape(match.group(2))
        path = os.path.join(folder, src)
        if not os.path.isfile(path):
            missing.append(src)
            return f'<span class="missing">（画面写真 {html.escape(src)} はこの版にありません）</span>'
        with open(path, "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
        return (f'<figure><img alt="{html.escape(alt)}" src="data:image/png;base64,{data}">'
                f'<figcaption>{html.escape(alt)}</figcaption></figure>')

    # One pass, so what it puts in is never looked at again.
    body = re.sub(r'(?:<p>)?<img alt="([^"]*)" src="([^"]+)" ?/?>(?:</p>)?', embed, body)
    title = re.search(r"<h1[^>]*>(.*?)</h1>", body)
    title = re.sub(r"<[^>]+>", "", title.group(1)) if title else "guide"
    page = (f'<!DOCTYPE html>\n<html lang="ja">\n<head>\n<meta charset="utf-8">\n'
            f'<title>{title}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n{body}\n</body>\n</html>\n')
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(tmp, out)
    for src in missing:
        print(f"guide: {src} is missing (run the end-to-end tests first); the page says so", file=sys.stderr)


if __name__ == "__main__":
    main()
