#!/usr/bin/env python3
"""Derives a report font from an installed IPAex font.

PDF viewers copy and search text through the ToUnicode map of the embedded font, and a PDF writer
that builds that map from the font's cmap (lowest code point per glyph) maps the shared glyph of
金, 方, 目, 高, 日, 月 ... to the Kangxi or supplementary radical (U+2F00-U+2FDF, U+2E80-U+2EFF).
Dropping those cmap entries leaves every glyph with its ordinary ideograph. The IPA font licence
requires a derived font to carry its own name, so the family is renamed as well.

usage: derive_report_font.py SOURCE.ttf OUTPUT.ttf "Family Name"
"""
import sys

from fontTools.ttLib import TTFont

RADICALS = range(0x2E80, 0x2FE0)  # CJK Radicals Supplement and Kangxi Radicals

# name IDs that carry the font's own name; copyright, licence and trademark notices stay as they are
FAMILY, SUBFAMILY, UNIQUE_ID, FULL_NAME, VERSION, POSTSCRIPT = 1, 2, 3, 4, 5, 6
TYPO_FAMILY, TYPO_SUBFAMILY, DESCRIPTION = 16, 17, 10


def derive(source, output, family):
    font = TTFont(source, lazy=True)

    removed = 0
    for table in font["cmap"].tables:
        if not hasattr(table, "cmap") or table.format == 14:
            continue
        for code in [c for c in table.cmap if c in RADICALS]:
            del table.cmap[code]
            removed += 1
    if removed == 0:
        sys.exit(f"{source}: no radical entries in the cmap; is this the expected font?")

    names = font["name"]
    postscript = family.replace(" ", "")
    version = names.getDebugName(VERSION) or ""
    original = names.getDebugName(FULL_NAME) or source
    for record in list(names.names):
        if record.nameID in (FAMILY, FULL_NAME, TYPO_FAMILY):
            names.setName(family, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == POSTSCRIPT:
            names.setName(postscript, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == UNIQUE_ID:
            names.setName(f"{family} {version}", record.nameID, record.platformID, record.platEncID,
                          record.langID)
        elif record.nameID == TYPO_SUBFAMILY:
            names.setName("Regular", record.nameID, record.platformID, record.platEncID, record.langID)
    names.setName(f"Derived from {original}: radical code points removed from the character map "
                  "so that text copied from documents maps to ordinary ideographs.",
                  DESCRIPTION, 3, 1, 0x409)

    # Same input, same bytes: no timestamp, no recomputed bounding boxes (the outlines are untouched).
    font.recalcTimestamp = False
    font.recalcBBoxes = False
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    derive(sys.argv[1], sys.argv[2], sys.argv[3])
