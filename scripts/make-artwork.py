#!/usr/bin/env python3
"""Draws the application's artwork as SVG files into Resources/Images.

One flat, calm style: rounded shapes, soft neutral greys, and the four
category colours as anchors (camera roll blue, photo library amber, photo
stream green, albums gold). Hover variants are a shade lighter, pressed
variants a shade darker, "no"/"default" variants are the grey of an empty
category. Re-run after changing a drawing; the SVG files are committed.
"""
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources", "Images")

CAMERA = "#5379bd"
LIBRARY = "#c98538"
STREAM = "#6bb11b"
ALBUMS = "#d38c13"
NEUTRAL = "#707374"
ACCENT = "#037ac7"
EMPTY = "#bababa"
LINE = "#d9dcde"
PAPER = "#f6f7f8"


def shade(hex_colour, factor):
    """factor > 0 lightens towards white, < 0 darkens towards black."""
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    if factor >= 0:
        r, g, b = (int(c + (255 - c) * factor) for c in (r, g, b))
    else:
        r, g, b = (int(c * (1 + factor)) for c in (r, g, b))
    return "#%02x%02x%02x" % (r, g, b)


def svg(name, w, h, body):
    text = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (w, h, w, h, body.strip()))
    with open(os.path.join(OUT, name + ".svg"), "w") as f:
        f.write(text)


# ---- glyphs drawn in a 24 x 24 box, in one colour -------------------------

def glyph(kind, c):
    if kind == "camera":
        return ('<rect x="2.5" y="6.5" width="19" height="14" rx="3" fill="none" stroke="%s" stroke-width="2"/>'
                '<path d="M8 6.5l1.6-2.5h4.8l1.6 2.5" fill="none" stroke="%s" stroke-width="2" stroke-linejoin="round"/>'
                '<circle cx="12" cy="13.5" r="3.6" fill="none" stroke="%s" stroke-width="2"/>' % (c, c, c))
    if kind == "library":
        return ('<rect x="3" y="5" width="14" height="14" rx="2.5" fill="none" stroke="%s" stroke-width="2"/>'
                '<path d="M7 2.5h11.5a3 3 0 0 1 3 3V17" fill="none" stroke="%s" stroke-width="2" stroke-linecap="round"/>'
                '<path d="M5 17l4-4.5 3 3 2-2 3 3.5" fill="none" stroke="%s" stroke-width="1.8" stroke-linejoin="round"/>'
                '<circle cx="12.8" cy="9" r="1.5" fill="%s"/>' % (c, c, c, c))
    if kind == "stream":
        return ('<path d="M7 18.5h10.5a4 4 0 0 0 .6-7.95A5.6 5.6 0 0 0 7.3 9.2 4.7 4.7 0 0 0 7 18.5z" fill="none" '
                'stroke="%s" stroke-width="2" stroke-linejoin="round"/>'
                '<path d="M12 16.5v-5m-2.3 2.3L12 11.5l2.3 2.3" fill="none" stroke="%s" stroke-width="1.8" '
                'stroke-linecap="round" stroke-linejoin="round"/>' % (c, c))
    if kind == "albums":
        return ('<rect x="3" y="3" width="8" height="8" rx="2" fill="none" stroke="%s" stroke-width="2"/>'
                '<rect x="13" y="3" width="8" height="8" rx="2" fill="none" stroke="%s" stroke-width="2"/>'
                '<rect x="3" y="13" width="8" height="8" rx="2" fill="none" stroke="%s" stroke-width="2"/>'
                '<rect x="13" y="13" width="8" height="8" rx="2" fill="%s"/>' % (c, c, c, c))
    if kind == "refresh":
        return ('<path d="M19 12a7 7 0 1 1-2.05-4.95" fill="none" stroke="%s" stroke-width="2.2" stroke-linecap="round"/>'
                '<path d="M19.5 3.5v5h-5" fill="none" stroke="%s" stroke-width="2.2" stroke-linecap="round" '
                'stroke-linejoin="round"/>' % (c, c))
    if kind == "import":
        return ('<path d="M12 3v11m-4.5-4.5L12 14l4.5-4.5" fill="none" stroke="%s" stroke-width="2.2" '
                'stroke-linecap="round" stroke-linejoin="round"/>'
                '<path d="M4 15v3.5A2.5 2.5 0 0 0 6.5 21h11a2.5 2.5 0 0 0 2.5-2.5V15" fill="none" stroke="%s" '
                'stroke-width="2.2" stroke-linecap="round"/>' % (c, c))
    if kind == "export":
        return ('<path d="M12 14V3M7.5 7.5L12 3l4.5 4.5" fill="none" stroke="%s" stroke-width="2.2" '
                'stroke-linecap="round" stroke-linejoin="round"/>'
                '<path d="M4 15v3.5A2.5 2.5 0 0 0 6.5 21h11a2.5 2.5 0 0 0 2.5-2.5V15" fill="none" stroke="%s" '
                'stroke-width="2.2" stroke-linecap="round"/>' % (c, c))
    if kind == "delete":
        return ('<path d="M4 6.5h16M9.5 6.5V4h5v2.5" fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" '
                'stroke-linejoin="round"/><path d="M6 6.5l1 13a2 2 0 0 0 2 1.5h6a2 2 0 0 0 2-1.5l1-13" fill="none" '
                'stroke="%s" stroke-width="2" stroke-linejoin="round"/><path d="M10 10.5v6.5M14 10.5v6.5" '
                'stroke="%s" stroke-width="1.8" stroke-linecap="round"/>' % (c, c, c))
    if kind == "new":
        return ('<rect x="3" y="3" width="18" height="18" rx="4" fill="none" stroke="%s" stroke-width="2"/>'
                '<path d="M12 7.5v9M7.5 12h9" stroke="%s" stroke-width="2.2" stroke-linecap="round"/>' % (c, c))
    if kind == "rename":
        return ('<path d="M4 20l1-4.5L15.5 5a2.1 2.1 0 0 1 3 3L8 18.5z" fill="none" stroke="%s" stroke-width="2" '
                'stroke-linejoin="round"/><path d="M13.5 7l3 3" stroke="%s" stroke-width="2"/>' % (c, c))
    if kind == "add":
        return ('<rect x="2.5" y="5" width="14" height="14" rx="2.5" fill="none" stroke="%s" stroke-width="2"/>'
                '<path d="M19.5 3v6M16.5 6h6" stroke="%s" stroke-width="2" stroke-linecap="round"/>'
                '<path d="M5.5 16l3.5-4 2.5 2.5 1.5-1.5 2 3" fill="none" stroke="%s" stroke-width="1.6" '
                'stroke-linejoin="round"/>' % (c, c, c))
    if kind == "view-big":
        return ''.join('<rect x="%g" y="%g" width="7.5" height="7.5" rx="1.8" fill="%s"/>' % (x, y, c)
                       for x in (3.5, 13) for y in (3.5, 13))
    if kind == "view-list":
        return ''.join('<rect x="3" y="%g" width="4" height="4" rx="1" fill="%s"/><rect x="9" y="%g" width="12" '
                       'height="4" rx="1" fill="%s"/>' % (y, c, y, c) for y in (3.5, 10, 16.5))
    if kind == "back":
        return ('<path d="M14.5 5l-7 7 7 7" fill="none" stroke="%s" stroke-width="2.4" stroke-linecap="round" '
                'stroke-linejoin="round"/>' % c)
    if kind == "forward":
        return ('<path d="M9.5 5l7 7-7 7" fill="none" stroke="%s" stroke-width="2.4" stroke-linecap="round" '
                'stroke-linejoin="round"/>' % c)
    if kind == "zoom-in":
        return ('<circle cx="10.5" cy="10.5" r="6.5" fill="none" stroke="%s" stroke-width="2"/>'
                '<path d="M15.5 15.5L21 21M7.5 10.5h6M10.5 7.5v6" stroke="%s" stroke-width="2" '
                'stroke-linecap="round"/>' % (c, c))
    if kind == "zoom-out":
        return ('<circle cx="10.5" cy="10.5" r="6.5" fill="none" stroke="%s" stroke-width="2"/>'
                '<path d="M15.5 15.5L21 21M7.5 10.5h6" stroke="%s" stroke-width="2" stroke-linecap="round"/>' % (c, c))
    if kind == "one":
        return ('<rect x="3" y="4" width="18" height="16" rx="3" fill="none" stroke="%s" stroke-width="2"/>'
                '<text x="12" y="16" font-family="sans-serif" font-size="9" font-weight="bold" text-anchor="middle" '
                'fill="%s">1:1</text>' % (c, c))
    if kind == "optimal":
        return ('<path d="M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5" fill="none" stroke="%s" stroke-width="2.2" '
                'stroke-linecap="round" stroke-linejoin="round"/>' % c)
    if kind == "left-whirl":
        return ('<path d="M6 11a7 7 0 1 1 2 6" fill="none" stroke="%s" stroke-width="2.2" stroke-linecap="round"/>'
                '<path d="M3 7l3 4.5 4.5-3" fill="none" stroke="%s" stroke-width="2.2" stroke-linecap="round" '
                'stroke-linejoin="round"/>' % (c, c))
    if kind == "right-whirl":
        return ('<path d="M18 11a7 7 0 1 0-2 6" fill="none" stroke="%s" stroke-width="2.2" stroke-linecap="round"/>'
                '<path d="M21 7l-3 4.5-4.5-3" fill="none" stroke="%s" stroke-width="2.2" stroke-linecap="round" '
                'stroke-linejoin="round"/>' % (c, c))
    if kind == "play":
        return '<path d="M8 5l11 7-11 7z" fill="%s" stroke="%s" stroke-width="1.5" stroke-linejoin="round"/>' % (c, c)
    if kind == "browse":
        return ('<path d="M3 7.5A2.5 2.5 0 0 1 5.5 5H10l2 2.5h6.5A2.5 2.5 0 0 1 21 10v7.5a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 '
                '2.5 0 0 1 3 17.5z" fill="none" stroke="%s" stroke-width="2" stroke-linejoin="round"/>' % c)
    if kind == "film":
        return ('<rect x="3" y="5" width="18" height="14" rx="2.5" fill="none" stroke="%s" stroke-width="2"/>'
                '<path d="M8 5v14M16 5v14" stroke="%s" stroke-width="1.6"/>' % (c, c))
    if kind == "broken-picture":
        # A picture frame split by a crack, its two halves drawn apart.
        return ('<path d="M10.5 3.5H5.5A2.5 2.5 0 0 0 3 6v12a2.5 2.5 0 0 0 2.5 2.5H9l1.3-3.6-2-3.7 2.9-4.1z" '
                'fill="none" stroke="%s" stroke-width="1.8" stroke-linejoin="round"/>'
                '<path d="M13.3 3.5h5.2A2.5 2.5 0 0 1 21 6v12a2.5 2.5 0 0 1-2.5 2.5h-6.7l1.3-3.6-2-3.7 2.9-4.1z" '
                'fill="none" stroke="%s" stroke-width="1.8" stroke-linejoin="round"/>'
                '<path d="M13.9 17.2l2.3-2.7 2.6 2.9" fill="none" stroke="%s" stroke-width="1.6" '
                'stroke-linecap="round" stroke-linejoin="round"/>'
                '<circle cx="17" cy="8.6" r="1.5" fill="%s"/>'
                '<path d="M5.3 16.8l2.2-2.6" fill="none" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>'
                % (c, c, c, c, c))
    raise SystemExit("unknown glyph " + kind)


def icon(name, kind, c, size=24):
    scale = size / 24.0
    svg(name, size, size, '<g transform="scale(%g)">%s</g>' % (scale, glyph(kind, c)))


def tinted_plate(name, kind, c, plate, size=32):
    """A glyph on a soft rounded plate (function and dialog buttons)."""
    body = '<rect x="0.5" y="0.5" width="%d" height="%d" rx="8" fill="%s"/>' % (size - 1, size - 1, plate)
    body += '<g transform="translate(4 4) scale(1)">%s</g>' % glyph(kind, c)
    svg(name, size, size, body)


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        if f.endswith(".svg"):
            os.remove(os.path.join(OUT, f))

    categories = [("camera-roll", "camera", CAMERA), ("photo-library", "library", LIBRARY),
                  ("photo-stream", "stream", STREAM), ("albums", "albums", ALBUMS)]

    # Category menu entries: a 56-point tile with the glyph; selected
    # ("-hover") in the category colour, empty ("-no") in grey.
    for prefix, kind, colour in categories:
        def menu_tile(name, fill, stroke):
            body = ('<rect x="1" y="1" width="54" height="54" rx="14" fill="%s"/>'
                    '<g transform="translate(10 10) scale(1.5)">%s</g>' % (fill, glyph(kind, stroke)))
            svg(name, 56, 56, body)
        menu_tile("menu-" + prefix, shade(colour, 0.85), colour)
        menu_tile("menu-" + prefix + "-hover", colour, "#ffffff")
        menu_tile("menu-" + prefix + "-no", "#eeeeee", EMPTY)
        # Overview name buttons: 22-point icons ("ico", "hover", "default").
        name_prefix = prefix + "-" if prefix != "albums" else "albums_"
        icon(name_prefix + "ico", kind, shade(colour, -0.1), 22)
        icon(name_prefix + "hover", kind, shade(colour, 0.2), 22)
        icon(name_prefix + "default", kind, EMPTY, 22)

    # Overview category picture buttons: a 150 x 124 frame with a window
    # for the 120 x 90 cover drawn at (15, 2), a soft bottom band, and
    # the count badge ("tips") at (92, 20).
    def album_frame(name, colour):
        body = ('<rect x="1" y="1" width="148" height="122" rx="10" fill="none" stroke="%s" stroke-width="2"/>'
                '<path d="M1 96h148v17a10 10 0 0 1-10 10H11A10 10 0 0 1 1 113z" fill="%s"/>'
                '<rect x="14" y="1" width="122" height="94" fill="none" stroke="#ffffff" stroke-width="2"/>'
                % (colour, colour))
        svg(name, 150, 124, body)
    album_frame("camera-roll-album", CAMERA)
    album_frame("photo-library-album", LIBRARY)
    album_frame("photo-stream-album", STREAM)
    album_frame("albums", ALBUMS)
    album_frame("default_album", EMPTY)
    svg("default_image", 120, 92, '<rect width="120" height="92" fill="#eceef0"/>'
        '<g transform="translate(42 28) scale(1.5)">%s</g>' % glyph("library", "#c3c7ca"))
    # A soft light over the middle of the cover, without edges.
    svg("transparent", 90, 60, '<defs><radialGradient id="t" cx="50%" cy="40%" r="50%">'
        '<stop offset="0" stop-color="#ffffff" stop-opacity="0.16"/><stop offset="1" stop-color="#ffffff" '
        'stop-opacity="0"/></radialGradient></defs><ellipse cx="45" cy="26" rx="45" ry="30" fill="url(#t)"/>')
    svg("tips", 54, 24, '<rect x="0.5" y="0.5" width="53" height="23" rx="11.5" fill="#000000" fill-opacity="0.45"/>')
    svg("shadow", 150, 16, '<defs><radialGradient id="s" cx="50%" cy="50%" r="50%">'
        '<stop offset="0" stop-color="#000" stop-opacity="0.28"/><stop offset="1" stop-color="#000" stop-opacity="0"/>'
        '</radialGradient></defs><ellipse cx="75" cy="8" rx="75" ry="8" fill="url(#s)"/>')

    # Function buttons (28 points): grey glyph, blue on hover, darker blue
    # when pressed.
    for kind in ("refresh", "import", "export", "delete", "new", "rename", "add", "view-big", "view-list", "back",
                 "browse", "film"):
        icon(kind, kind, NEUTRAL, 28)
        icon(kind + "-hover", kind, ACCENT, 28)
        icon(kind + "-click", kind, shade(ACCENT, -0.3), 28)
    for kind in ("browse",):
        icon(kind + "-no", kind, NEUTRAL, 28)
        icon(kind + "-on", kind, ACCENT, 28)
        icon(kind + "-down", kind, shade(ACCENT, -0.3), 28)

    # Preview window buttons on a plate.
    preview = {"zoom": "zoom-in", "narrow": "zoom-out", "one": "one", "optimal": "optimal",
               "left-whirl": "left-whirl", "right-whirl": "right-whirl", "pre": "back", "next": "forward",
               "play": "play"}
    for name, kind in preview.items():
        tinted_plate(name, kind, NEUTRAL, "#ffffff")
        tinted_plate(name + "-hover", kind, ACCENT, "#eef5fb")
        tinted_plate(name + "-click", kind, shade(ACCENT, -0.3), "#dde9f4")
    # Strip move buttons: pressed shows "-hover".
    for name, kind in (("left-botton", "back"), ("right-botton", "forward")):
        tinted_plate(name, kind, NEUTRAL, "#ffffff", 32)
        tinted_plate(name + "-hover", kind, ACCENT, "#eef5fb", 32)

    # Picture tile: frame, selected frame with its check mark, video badge.
    svg("select-bor", 104, 104, '<rect x="0.5" y="0.5" width="103" height="103" rx="6" fill="#ffffff" '
        'stroke="%s"/>' % LINE)
    svg("select-bor2", 104, 104, '<rect x="1.5" y="1.5" width="101" height="101" rx="6" fill="none" stroke="%s" '
        'stroke-width="3"/><circle cx="90" cy="14" r="10" fill="%s" stroke="#ffffff" stroke-width="2"/>'
        '<path d="M85 14.2l3.4 3.4 6.4-6.6" fill="none" stroke="#ffffff" stroke-width="2.4" stroke-linecap="round" '
        'stroke-linejoin="round"/>' % (ACCENT, ACCENT))
    svg("video", 22, 22, '<rect width="22" height="22" rx="5" fill="#000000" fill-opacity="0.55"/>'
        '<path d="M8 6l8 5-8 5z" fill="#ffffff"/>')
    svg("select-pic", 18, 18, '<rect x="1" y="1" width="16" height="16" rx="4" fill="%s"/><path d="M5 9.2l2.8 2.8 '
        '5.2-5.4" fill="none" stroke="#ffffff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>'
        % ACCENT)
    svg("default_image_preview", 320, 240, '<rect width="320" height="240" fill="#eceef0"/>'
        '<g transform="translate(124 84) scale(3)">%s</g>' % glyph("library", "#c3c7ca"))
    # Mark of an album made on the device: a small phone on a dark plate.
    svg("sys_ico", 22, 22, '<circle cx="11" cy="11" r="10.5" fill="%s" fill-opacity="0.85"/>'
        '<rect x="7.5" y="4.5" width="7" height="13" rx="1.6" fill="none" stroke="#fff" stroke-width="1.5"/>'
        '<path d="M10 15h2" stroke="#fff" stroke-width="1.3" stroke-linecap="round"/>' % NEUTRAL)

    # Album cards of My Albums: a 168-point backdrop of stacked prints, its
    # hover/selected outline in the accent colour, and the selection mark.
    svg("albums_bg", 168, 168, '<rect x="9" y="5" width="150" height="150" rx="8" fill="#eef0f2" stroke="%s" '
        'transform="rotate(-3 84 84)"/><rect x="8" y="8" width="152" height="152" rx="8" fill="#ffffff" '
        'stroke="%s"/>' % (LINE, LINE))
    svg("albums_hover_bg", 168, 168, '<rect x="7" y="7" width="154" height="154" rx="9" fill="none" stroke="%s" '
        'stroke-width="2.5"/>' % ACCENT)
    svg("sel_albums", 34, 34, '<circle cx="17" cy="17" r="15" fill="%s" stroke="#ffffff" stroke-width="2.5"/>'
        '<path d="M10 17.5l4.8 4.8 9.4-9.6" fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round" '
        'stroke-linejoin="round"/>' % ACCENT)

    # List table header: a light band and its pressed shade (tiles across).
    svg("tvtitle_bg", 8, 24, '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" '
        'stop-color="#fbfbfc"/><stop offset="1" stop-color="#eceef0"/></linearGradient></defs>'
        '<rect width="8" height="24" fill="url(#g)"/><rect y="23" width="8" height="1" fill="%s"/>' % LINE)
    svg("tvtitle_bg2", 8, 24, '<rect width="8" height="24" fill="#e3e6e9"/><rect y="23" width="8" height="1" '
        'fill="#c9cdd0"/>')

    # Window and panel backgrounds (tiled left to right).
    svg("bg", 16, 16, '<rect width="16" height="16" fill="%s"/>' % PAPER)
    svg("photo_bg", 16, 16, '<rect width="16" height="16" fill="#ffffff"/>')
    svg("btm-center", 16, 44, '<rect width="16" height="44" fill="#eef0f2"/><rect width="16" height="1" '
        'fill="%s"/>' % LINE)
    svg("menu_bg", 16, 16, '<rect width="16" height="16" fill="#eef1f5"/>')
    svg("menu_sg", 16, 16, '<rect width="3" height="16" fill="%s"/>' % ACCENT)

    # Capacity bar pieces (14 points high).
    svg("default_left", 7, 14, '<path d="M7 0.5H7A6.5 6.5 0 0 0 7 13.5z" fill="#e6e8ea"/>')
    svg("default_right", 7, 14, '<path d="M0 0.5A6.5 6.5 0 0 1 0 13.5z" fill="#e6e8ea"/>')
    svg("default_mid", 8, 14, '<rect y="0.5" width="8" height="13" fill="#e6e8ea"/>')
    svg("full_left", 7, 14, '<path d="M7 0.5A6.5 6.5 0 0 0 7 13.5z" fill="%s"/>' % "#9aa0a4")
    svg("full_right", 7, 14, '<path d="M0 0.5A6.5 6.5 0 0 1 0 13.5z" fill="%s"/>' % LIBRARY)
    svg("system", 8, 14, '<rect y="0.5" width="8" height="13" fill="#9aa0a4"/>')
    svg("images", 8, 14, '<rect y="0.5" width="8" height="13" fill="%s"/>' % CAMERA)

    # Device pictures and the progress window's end points.
    def phone(name, w, h, screen_inset, radius, button=True):
        body = ('<rect x="1" y="1" width="%d" height="%d" rx="%d" fill="#2b2f33"/>'
                '<rect x="%d" y="%d" width="%d" height="%d" rx="2" fill="#8fb3d9"/>'
                % (w - 2, h - 2, radius, screen_inset, screen_inset * 2, w - 2 * screen_inset, h - 4 * screen_inset))
        body += ('<path d="M%d %dl%d -%d l%d %d z" fill="#ffffff" fill-opacity="0.25"/>'
                 % (screen_inset, h - 2 * screen_inset, w - 2 * screen_inset, h // 3, 0, h // 3))
        if button:
            body += '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="#6b7075" stroke-width="1.5"/>' % (
                w / 2, h - screen_inset, screen_inset / 2.4)
        svg(name, w, h, body)
    phone("iphone", 60, 120, 6, 12)
    phone("ipad", 96, 128, 8, 10)
    phone("itouch", 56, 116, 6, 12)
    phone("progress_iphone", 36, 64, 4, 7)
    phone("progress_ipad", 52, 64, 5, 6)
    phone("progress_ipod", 34, 62, 4, 7)
    svg("progress_pc", 64, 56, '<rect x="2" y="2" width="60" height="40" rx="4" fill="#2b2f33"/>'
        '<rect x="6" y="6" width="52" height="32" rx="1.5" fill="#8fb3d9"/>'
        '<path d="M26 42h12l2 8H24z" fill="#6b7075"/><rect x="18" y="50" width="28" height="4" rx="2" fill="#6b7075"/>')
    svg("progress_music", 56, 56, '<circle cx="28" cy="28" r="26" fill="%s"/><path d="M23 38V18l14-3v19" fill="none" '
        'stroke="#fff" stroke-width="3" stroke-linejoin="round"/><circle cx="20" cy="38" r="4" fill="#fff"/>'
        '<circle cx="34" cy="35" r="4" fill="#fff"/>' % ACCENT)
    svg("progress_arrow", 40, 16, '<path d="M2 8h32M28 3l6 5-6 5" fill="none" stroke="%s" stroke-width="2.4" '
        'stroke-linecap="round" stroke-linejoin="round"/>' % EMPTY)

    # Wait windows: a calm ring of dots (the window turns it).
    dots = []
    import math
    for i in range(8):
        a = i * math.pi / 4
        dots.append('<circle cx="%.2f" cy="%.2f" r="3.2" fill="%s" fill-opacity="%.2f"/>' % (
            24 + 16 * math.sin(a), 24 - 16 * math.cos(a), ACCENT, 1.0 - i * 0.11))
    svg("loading", 48, 48, "".join(dots))

    # A picture that has no thumbnail and never will: the views tint it with
    # the palette's colour, so only its shape counts.
    icon("no_picture", "broken-picture", NEUTRAL, 24)
    print("artwork written to", os.path.normpath(OUT), file=sys.stderr)


if __name__ == "__main__":
    main()
