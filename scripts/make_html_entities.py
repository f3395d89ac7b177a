#!/usr/bin/env python3
"""Writes src/main/text/html_entities.inc, the named character references of HTML, from the table that
Python's standard library ships (html.entities.html5).

    scripts/make_html_entities.py            rewrite the table
    scripts/make_html_entities.py --check    exit 1 when the committed table differs
"""
import html.entities
import pathlib
import sys

TABLE = pathlib.Path(__file__).resolve().parent.parent / "src" / "main" / "text" / "html_entities.inc"

HEADER = """\
// Named character references of HTML, written by scripts/make_html_entities.py from Python's
// html.entities.html5; run it again rather than editing this file.
// Names without a trailing ";" are the legacy ones the HTML tokenizer also accepts in text.
// Each row: the name after "&", then the UTF-8 text it stands for. Sorted by name (bytewise).
"""


def table() -> str:
    rows = []
    for name in sorted(html.entities.html5, key=lambda n: n.encode()):
        text = "".join(f"\\x{byte:02x}" for byte in html.entities.html5[name].encode())
        rows.append(f'{{"{name}", "{text}"}},')
    return HEADER + "\n" + "\n".join(rows) + "\n"


def main() -> int:
    wanted = table()
    if sys.argv[1:] == ["--check"]:
        if TABLE.read_text(encoding="utf-8") != wanted:
            print(f"{TABLE} is not what {pathlib.Path(__file__).name} makes; run it to rewrite the table",
                  file=sys.stderr)
            return 1
        return 0
    TABLE.write_text(wanted, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
