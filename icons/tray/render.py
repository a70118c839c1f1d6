#!/usr/bin/python3
"""Draws the tray logo in each colouring as SVG and renders every SVG to a 128 x 128 PNG.

Run from anywhere: python3 icons/tray/render.py (needs GdkPixbuf with its SVG loader).
The PNG files are committed; the program embeds them.
"""
import os

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# The four pieces in a 24 x 24 box: top-right, bottom-right, bottom-left, top-left.
PIECES = [
    "M12.9999.0712891V11.0004h6v-4c0-3.52647-2.6077-6.443881-6-6.9291109Z",
    "M23.929 13.0004H12.9999v6h4c3.5265 0 6.4439-2.6077 6.9291-6Z",
    "M10.9999 23.9295V13.0004l-5.99999 0v4c0 3.5265 2.60771 6.4439 5.99999 6.9291Z",
    "M.0708008 11.0004H10.9999v-6H6.99991c-3.52647 0-6.443879 2.60771-6.9291092 6Z",
]

# Per picture: one (from, to) pair per piece, or one colour for a flat fill.
COLOURINGS = {
    "default": [("#70D53C", "#42B950"), ("#29D2B4", "#24BEBB"), ("#35C764", "#26B659"), ("#A7DD2B", "#58C83C")],
    "03": ["#7AD9C3", "#69D6C7", "#58D5C6", "#8ADDC7"],
    "04": ["#F39BC4", "#AFC5F4", "#F5A0BC", "#C6CEF7"],
    "05": [("#7357E8", "#5140B8"), ("#2F87F2", "#3E69E5"), ("#2B92E8", "#4559D7"), ("#6E61E8", "#4D4CB9")],
    "06": [("#FF8B2B", "#FF3F76"), ("#FFD21E", "#FF9A31"), ("#FF9B30", "#FF6A37"), ("#FF7B22", "#FF3E82")],
    "08": [("#26C9E9", "#119EDD"), ("#248AEF", "#2877D9"), ("#1B92F0", "#237BDD"), ("#42D1E8", "#1CA9DB")],
    "09": [("#E8D49E", "#A89A84"), ("#D5B46A", "#A87427"), ("#D3A13B", "#9D6D22"), ("#E6BD61", "#B78A33")],
    "10": [("#3A3D92", "#22285F"), ("#0F8B9D", "#087081"), ("#244A70", "#17344E"), ("#38459A", "#282D71")],
    "black": ["#000000"] * 4,
    "white": ["#FFFFFF"] * 4,
}


def svg(fills):
    defs, paths = [], []
    for i, (d, fill) in enumerate(zip(PIECES, fills)):
        if isinstance(fill, tuple):
            defs.append(
                f'<linearGradient id="g{i}" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="24" y2="24">'
                f'<stop offset="0" stop-color="{fill[0]}"/><stop offset="1" stop-color="{fill[1]}"/></linearGradient>'
            )
            paint = f"url(#g{i})"
        else:
            paint = fill
        paths.append(f'<path d="{d}" fill="{paint}"/>')
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 24 24">'
        f'<defs>{"".join(defs)}</defs>{"".join(paths)}</svg>\n'
    )


def main():
    for name, fills in COLOURINGS.items():
        svg_path = os.path.join(HERE, f"tray-{name}.svg")
        with open(svg_path, "w", encoding="utf-8") as f:
            f.write(svg(fills))
        pix = GdkPixbuf.Pixbuf.new_from_file_at_scale(svg_path, 128, 128, False)
        assert pix.get_has_alpha() and pix.get_width() == 128 and pix.get_height() == 128
        pix.savev(os.path.join(HERE, f"tray-{name}.png"), "png", [], [])


if __name__ == "__main__":
    main()
