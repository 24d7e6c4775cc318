#!/usr/bin/env python3
# The characters the game can show: printable ASCII and Latin-1, common punctuation, and every
# character in the game's texts (its sources and its UI and configuration files). Printed as one line
# for the font subsetter.
import pathlib

root = pathlib.Path(__file__).resolve().parent.parent
chars = {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0xA0, 0x100)}
chars |= {chr(c) for c in range(0x2010, 0x2040)} | {chr(c) for c in range(0x3000, 0x3020)}
chars |= {chr(c) for c in range(0xFF01, 0xFF5F)} | {"\uFFFD", "\u00D7", "\u2212"}
files = list((root / "src").rglob("*.cpp")) + list((root / "src").rglob("*.h")) + list((root / "assets").rglob("*.json"))
for path in sorted(files):
    chars |= {c for c in path.read_text(encoding="utf-8", errors="ignore") if ord(c) > 0x7F and c.isprintable()}
print("".join(sorted(chars)))
