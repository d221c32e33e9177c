#!/usr/bin/python3
"""Draws the program's artwork: the icon in every size and the splash picture.

Run through the build, which passes the version of project(VERSION):
    cmake --build build --target artwork
Needs Debian's python3-pil and fonts-dejavu-core. The output is deterministic,
so the committed files are what this script draws.

The icon and the splash picture are TRELO's own work, drawn by this script,
and like the rest of TRELO under the MIT licence in LICENSE (copyright The
TRELO developers).
"""
import argparse
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

HERE = Path(__file__).resolve().parent
FONTS = Path("/usr/share/fonts/truetype/dejavu")
BLUE = (22, 86, 160)
DARK_BLUE = (10, 44, 92)
GREEN = (46, 160, 67)
WHITE = (255, 255, 255)


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(str(FONTS / name), size)


def draw_logo(size):
    """A blue tile with three bars for the three levels of a group address and
    a slash between them, at `size` pixels square, drawn at 4x and reduced."""
    big = size * 4
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    u = big / 32
    draw.rounded_rectangle([u * 1, u * 1, u * 31, u * 31], radius=u * 6, fill=BLUE + (255,))
    for row, length in enumerate((20, 14, 8)):
        top = u * (7 + row * 7)
        draw.rounded_rectangle([u * 6, top, u * (6 + length), top + u * 4], radius=u * 2, fill=WHITE + (255,))
    draw.line([u * 27, u * 6, u * 19, u * 26], fill=GREEN + (255,), width=int(u * 3))
    return image.resize((size, size), Image.LANCZOS)


def write_icons():
    sizes = (16, 22, 24, 32, 48, 64, 128, 256)
    for size in sizes:
        draw_logo(size).save(HERE / "icons" / f"trelo-{size}.png", optimize=True)
    # The classic application icon: 32 x 32 in 16 colours with a transparency mask.
    logo = draw_logo(32)
    mask = logo.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
    sixteen = logo.convert("RGB").quantize(colors=15, method=Image.MEDIANCUT, dither=Image.NONE)
    palette = sixteen.getpalette()[: 15 * 3] + [0, 0, 0]
    sixteen.putpalette(palette)
    sixteen.paste(15, mask=mask.point(lambda a: 255 - a))
    sixteen.info["transparency"] = 15
    sixteen.save(HERE / "icons" / "trelo-32-16colours.png", bits=4, transparency=15)
    # The Windows build's MAINICON is that 16-colour picture.
    sixteen.save(HERE / "trelo.ico", sizes=[(32, 32)])


def write_splash(version):
    width, height = 614, 580
    image = Image.new("RGB", (width, height), WHITE)
    draw = ImageDraw.Draw(image)
    # Heading band with a soft gradient.
    for y in range(0, 70):
        shade = tuple(int(c + (255 - c) * y / 140) for c in BLUE)
        draw.line([(0, y), (width, y)], fill=shade)
    draw.text((24, 18), f"TRELO  {version}", font=font(30, bold=True), fill=WHITE)
    draw.text((250, 30), "KNX-Gruppenadressen umrechnen", font=font(17), fill=WHITE)

    image.paste(draw_logo(128), (28, 100), draw_logo(128))
    draw.text((184, 104), "TRELO-Projekt", font=font(28, bold=True), fill=DARK_BLUE)
    draw.text((184, 144), "Werkzeuge für Elektriker und Integratoren", font=font(16), fill=DARK_BLUE)

    lines = [
        ("Umrechnung", "2-stellig  1/515  ·  3-stellig  1/2/3  ·  hex  0A03"),
        ("Schritte", "+ und - mit Schrittweite 1 bis 256"),
        ("Zwischenablage", "Strg+C kopiert, Strg+V wertet aus"),
        ("Befehlszeile", "trelo-cli für Skripte und Stapel"),
        ("Quelltext", "im Repository des TRELO-Projekts"),
        ("Mitwirkende", "die Entwickler des TRELO-Projekts"),
    ]
    top = 250
    for label, text in lines:
        draw.text((40, top), label, font=font(15, bold=True), fill=DARK_BLUE)
        draw.text((200, top), text, font=font(15), fill=(40, 40, 40))
        top += 26
    draw.line([(40, 408), (520, 408)], fill=(200, 210, 225), width=1)

    # Below the visible area: the product line and the legal notice.
    draw.text((40, 440), f"Auch als Paket: trelo und trelo-cli, Version {version}", font=font(15, bold=True), fill=DARK_BLUE)
    notice = [
        "Ohne Gewähr: prüfen Sie Adressen vor dem Einsatz in einer Anlage.",
        "TRELO ist freie Software des TRELO-Projekts.",
        "Weitergabe und Änderung sind erlaubt; es gibt keine Garantie.",
    ]
    for row, text in enumerate(notice):
        draw.text((40, 478 + row * 22), text, font=font(13), fill=(90, 90, 90))
    # A light texture in the background of the lower part.
    for x in range(0, width, 6):
        draw.line([(x, 560), (x + 20, 580)], fill=(235, 240, 248))

    image.save(HERE / "splash.jpg", "JPEG", quality=89, subsampling=2, dpi=(96, 96), progressive=False,
               optimize=False)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True, help="the program's version, drawn into the splash picture")
    arguments = parser.parse_args()
    (HERE / "icons").mkdir(exist_ok=True)
    write_icons()
    write_splash(arguments.version)
