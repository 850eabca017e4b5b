#!/usr/bin/env python3
"""Writes small hostile faces (each a few KB) into a folder, for trying the program
and timing it against librsvg (bench/hostile/hostile_bench.py).

  bench/hostile/make_faces.py OUT_DIR

Each face stresses one thing: a costly marker, a costly digit, text or images that
librsvg cannot hold, work that grows with nesting, with the declared size or with
the reach of a filter. The faces are ours; none is a copy of anyone's drawing.
"""

import base64
import os
import struct
import sys
import zlib

SVG = 'xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'


def png_header(width, height):
    """A PNG that declares width x height RGBA pixels and holds a few bytes of data."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    idat = zlib.compress(b"\x00" * 64)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def png_url(width, height):
    return "data:image/png;base64," + base64.b64encode(png_header(width, height)).decode()


def face(size, metadata, body, view_box=None, declared=None):
    view_box = view_box or f"0 0 {size} {size}"
    declared = declared or size
    return (f'<svg {SVG} width="{declared}" height="{declared}" viewBox="{view_box}">\n'
            f'<metadata><horavelle>{metadata}</horavelle></metadata>\n{body}\n</svg>\n')


def nested(count, inner, open_tag="<g>"):
    return open_tag * count + inner + "</g>" * count


FACES = {}

# A glyph set's marker that is a chain of 2^17 uses of a blurred dot.
chain = "".join(
    f'<g id="l{k}"><use xlink:href="#l{k - 1}"/><use xlink:href="#l{k - 1}" x="{1 if k % 2 else 0}" y="{0 if k % 2 else 1}"/></g>'
    for k in range(1, 18))
FACES["glyph-marker-use-chain"] = face(600, '<sprite id="s" value="$second % 2" glyphs="g" at="m"/>', f'''
<defs><filter id="b"><feGaussianBlur stdDeviation="4"/></filter>
<circle id="l0" r="1" fill="#fff" filter="url(#b)"/>{chain}</defs>
<rect width="600" height="600" fill="#182028"/>
<g id="g_0"><circle cx="300" cy="300" r="40" fill="#c96"/></g><g id="g_1"><rect x="260" y="260" width="80" height="80" fill="#6c9"/></g>
<g id="m"><use xlink:href="#l17" transform="translate(10,10) scale(0.001)"/></g>''')

# Images that declare 20,000 to 65,535 pixels a side, in the background, a hand,
# a glyph set and a sprite.
FACES["images-declared-huge-everywhere"] = face(600, '''<rotate id="hand" value="$second * 6" center-x="300" center-y="300"/>
<sprite id="glyphs" value="$second % 2" glyphs="gl" at="spot"/><sprite id="spr" value="$second % 2"/>''', f'''
<rect width="600" height="600" fill="#223"/>
<image x="0" y="0" width="600" height="600" xlink:href="{png_url(20000, 20000)}"/>
<g id="hand"><rect x="296" y="60" width="8" height="240" fill="#eee"/><image x="290" y="60" width="20" height="20" xlink:href="{png_url(65535, 65535)}"/></g>
<g id="gl_0"><image x="100" y="100" width="50" height="50" xlink:href="{png_url(30000, 40000)}"/></g><g id="gl_1"><circle cx="120" cy="120" r="20" fill="#c96"/></g>
<g id="spr"><g id="spr_0"><image x="400" y="400" width="60" height="60" xlink:href="{png_url(50000, 20000)}"/></g><g id="spr_1"><circle cx="430" cy="430" r="20" fill="#9c6"/></g></g>
<circle id="spot" cx="120" cy="480" r="2"/>''')

# A digit inside 250 nested groups, each with a filter.
FACES["digit-nested-filters"] = face(600, '<text id="seconds" value="$second"/>', f'''
<style>g g {{ filter: url(#f) }}</style>
<filter id="f"><feOffset dx="0.1"/></filter>
<rect width="600" height="600" fill="#10161c"/>
<g id="seconds">{nested(250, '<text x="300" y="360" text-anchor="middle" font-family="sans-serif" font-size="160" fill="#7cf">0</text>')}</g>''')

# A glyph inside 250 nested groups, each with opacity.
FACES["glyph-nested-opacity"] = face(600, '<sprite id="s" value="$second % 2" glyphs="g" at="m"/>', f'''
<style>g g g {{ opacity: 0.999 }}</style>
<rect width="600" height="600" fill="#182028"/>
<g id="g_0">{nested(250, '<circle cx="300" cy="300" r="80" fill="#c96"/>')}</g>
<g id="g_1"><rect x="240" y="240" width="120" height="120" fill="#6c9"/></g>
<circle id="m" cx="300" cy="300" r="2"/>''')

# A glyph with a dilation and a filter region far larger than what it draws.
FACES["glyph-dilated-region"] = face(600, '<sprite id="s" value="$second % 2" glyphs="g" at="m"/>', '''
<filter id="d" x="-400%" y="-400%" width="900%" height="900%"><feMorphology operator="dilate" radius="40"/></filter>
<rect width="600" height="600" fill="#182028"/>
<g id="g_0" filter="url(#d)"><circle cx="300" cy="300" r="30" fill="#c96"/></g>
<g id="g_1"><rect x="260" y="260" width="80" height="80" fill="#6c9"/></g>
<circle id="m" cx="300" cy="300" r="2"/>''')

# A hand inside 250 nested groups, each with a filter.
FACES["hand-nested-filters"] = face(600, '<rotate id="hand" value="$second * 6" center-x="300" center-y="300"/>', f'''
<style>g g {{ filter: url(#f) }}</style>
<filter id="f"><feOffset dx="0.1"/></filter>
<rect width="600" height="600" fill="#10161c"/>
<g id="hand">{nested(250, '<rect x="296" y="60" width="8" height="240" fill="#eee"/>')}</g>''')

# A hand dilated by 300.
FACES["hand-dilated-300"] = face(600, '<rotate id="hand" value="$second * 6" center-x="300" center-y="300"/>', '''
<filter id="d" filterUnits="userSpaceOnUse" x="0" y="0" width="600" height="600"><feMorphology operator="dilate" radius="300"/></filter>
<rect width="600" height="600" fill="#10161c"/>
<g id="hand" filter="url(#d)"><rect x="299" y="60" width="2" height="240" fill="#eee"/></g>''')

# 18 glyph sprites that fade, over blurred glyphs.
glyph_sprites = "".join(f'<sprite id="s{i}" value="($second + {i}) % 2" glyphs="g" at="m{i}" fade="400"/>' for i in range(18))
markers = "".join(f'<circle id="m{i}" cx="{60 + (i % 6) * 96}" cy="{120 + (i // 6) * 180}" r="2"/>' for i in range(18))
FACES["sprites-18-fades"] = face(600, glyph_sprites, f'''
<filter id="b"><feGaussianBlur stdDeviation="3"/></filter>
<rect width="600" height="600" fill="#182028"/>
<g id="g_0" filter="url(#b)"><circle cx="300" cy="300" r="30" fill="#c96"/></g>
<g id="g_1" filter="url(#b)"><rect x="270" y="270" width="60" height="60" fill="#6c9"/></g>
{markers}''')

# A hand with a blurred shadow, and a glyph set, in drawings declared 1000 and
# 8000 units wide over the same viewBox.
for declared in (1000, 8000):
    FACES[f"hand-shadow-declared-{declared}"] = face(1000, '<rotate id="hand" value="$second * 6" center-x="500" center-y="500"/>', '''
<filter id="s" x="-50%" y="-10%" width="200%" height="120%"><feGaussianBlur stdDeviation="8"/></filter>
<circle cx="500" cy="500" r="480" fill="#233"/>
<g id="hand"><rect x="494" y="100" width="12" height="400" fill="#000" opacity="0.5" filter="url(#s)" transform="translate(6,6)"/><rect x="494" y="100" width="12" height="400" fill="#eee"/></g>''',
                                                      declared=declared)
    FACES[f"glyphs-shadow-declared-{declared}"] = face(1000, '<sprite id="s" value="$second % 2" glyphs="g" at="m"/>', '''
<filter id="s"><feGaussianBlur stdDeviation="8"/></filter>
<circle cx="500" cy="500" r="480" fill="#233"/>
<g id="g_0" filter="url(#s)"><circle cx="500" cy="500" r="80" fill="#c96"/></g>
<g id="g_1" filter="url(#s)"><rect x="420" y="420" width="160" height="160" fill="#6c9"/></g>
<circle id="m" cx="500" cy="500" r="2"/>''', declared=declared)


def write(out):
    os.makedirs(out, exist_ok=True)
    for name, text in FACES.items():
        with open(os.path.join(out, name + ".svg"), "w") as f:
            f.write(text)
    # A megabyte of url( in a fill: the reference reader must not take quadratic time.
    with open(os.path.join(out, "url-chain-1mb.svg"), "w") as f:
        f.write(face(200, '<rotate id="hand" value="$second * 6" center-x="100" center-y="100"/>',
                     '<rect width="200" height="200" fill="#223"/>'
                     f'<g id="hand"><rect x="98" y="20" width="4" height="80" fill="{"url(" * 250_000}#x)"/></g>'))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    write(sys.argv[1])
    for name in sorted(FACES) + ["url-chain-1mb"]:
        size = os.path.getsize(os.path.join(sys.argv[1], name + ".svg"))
        print(f"{name}.svg {size} bytes")
