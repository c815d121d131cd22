"""The pictures of the colour reduction bench (reduction_quality), made from Debian's packages
of free artwork: photographs (mate-backgrounds' nature set), painted landscapes and portraits
with alpha (wesnoth-1.16-data), game art (pingus-data), desktop art (gnome-backgrounds,
desktop-base) and an icon with alpha. Each is fetched with `apt-get download`, unpacked, scaled
to cover its size and cut from the middle. Writes FOLDER/NAME.png and FOLDER/pictures.txt, a
line a picture: "NAME.png BPP SUB-PALETTES", as reduction_quality reads it.

  /usr/bin/python3 bench/reduction_pictures.py FOLDER
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

WESNOTH = "usr/share/games/wesnoth/1.16/data/core/images/"
MATE = "usr/share/backgrounds/mate/nature/"
GNOME = "usr/share/backgrounds/gnome/"

# (name, package, path in the package, width, height, bpp, sub-palettes)
PICTURES = [
    ("meadow", "mate-backgrounds", MATE + "GreenMeadow.jpg", 256, 224, 4, 8),
    ("ladybird", "mate-backgrounds", MATE + "LadyBird.jpg", 256, 224, 4, 8),
    ("flower", "mate-backgrounds", MATE + "YellowFlower.jpg", 256, 224, 2, 8),
    ("storm", "mate-backgrounds", MATE + "Storm.jpg", 256, 224, 8, 1),
    ("garden", "mate-backgrounds", MATE + "Garden.jpg", 256, 224, 4, 4),
    ("aqua", "mate-backgrounds", MATE + "Aqua.jpg", 64, 64, 4, 2),
    ("dune", "mate-backgrounds", MATE + "Dune.jpg", 256, 224, 4, 8),
    ("castle", "wesnoth-1.16-data", WESNOTH + "story/landscape-castle.jpg", 256, 224, 4, 8),
    ("coast", "wesnoth-1.16-data", WESNOTH + "story/landscape-coast.jpg", 256, 224, 4, 8),
    ("swamp", "wesnoth-1.16-data", WESNOTH + "story/swamp-02.jpg", 256, 224, 2, 8),
    ("bridge", "wesnoth-1.16-data", WESNOTH + "story/landscape-bridge_sun.jpg", 256, 224, 8, 1),
    ("mountains", "wesnoth-1.16-data", WESNOTH + "story/landscape-mountains-02.jpg", 256, 224, 4, 4),
    ("map", "wesnoth-1.16-data", WESNOTH + "maps/background.jpg", 256, 224, 4, 8),
    ("bandit", "wesnoth-1.16-data", WESNOTH + "portraits/humans/bandit.png", 256, 256, 4, 8),
    ("lich", "wesnoth-1.16-data", WESNOTH + "portraits/undead/ancient-lich.png", 256, 256, 2, 8),
    ("cavalier", "wesnoth-1.16-data", WESNOTH + "portraits/humans/cavalier.png", 64, 64, 4, 1),
    ("worldmap", "pingus-data", "usr/share/games/pingus/data/images/worldmaps/tutorial_layer0.jpg",
     256, 224, 4, 8),
    ("pixels", "gnome-backgrounds", GNOME + "pixels-l.webp", 256, 224, 4, 8),
    ("wood", "gnome-backgrounds", GNOME + "wood-d.webp", 256, 224, 4, 8),
    ("waves", "desktop-base", "usr/share/plymouth/themes/softwaves/plymouth_background_waves.png",
     256, 224, 4, 8),
    ("icon", "wesnoth-1.16-data", "usr/share/icons/hicolor/512x512/apps/wesnoth-1.16-icon.png",
     64, 64, 4, 2),
]


def unpacked(package, cache):
    """The folder where the package is unpacked, fetching it first if it is not."""
    folder = os.path.join(cache, package)
    if not os.path.isdir(folder):
        subprocess.run(["apt-get", "download", package], cwd=cache, check=True,
                       stdout=subprocess.DEVNULL)
        deb = next(f for f in os.listdir(cache) if f.startswith(package + "_") and f.endswith(".deb"))
        subprocess.run(["dpkg-deb", "-x", os.path.join(cache, deb), folder], check=True)
    return folder


def cut(image, width, height):
    """Scaled to cover width x height, then the middle of it."""
    scale = max(width / image.width, height / image.height)
    size = (max(width, round(image.width * scale)), max(height, round(image.height * scale)))
    image = image.resize(size, Image.LANCZOS)
    left = (image.width - width) // 2
    top = (image.height - height) // 2
    return image.crop((left, top, left + width, top + height))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    cache = os.path.join(out, "packages")
    os.makedirs(cache, exist_ok=True)
    lines = []
    for name, package, path, width, height, bpp, palettes in PICTURES:
        image = Image.open(os.path.join(unpacked(package, cache), path))
        image = image.convert("RGBA" if "A" in image.getbands() or "transparency" in image.info
                              else "RGB")
        cut(image, width, height).save(os.path.join(out, name + ".png"))
        lines.append(f"{name}.png {bpp} {palettes}\n")
    with open(os.path.join(out, "pictures.txt"), "w") as listing:
        listing.writelines(lines)


if __name__ == "__main__":
    main()
