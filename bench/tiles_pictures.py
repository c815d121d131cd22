"""The inputs of measure_tiles.sh, made the same on every run (fixed seeds), into a folder:

- background.png: a 256x224 RGBA background of 8 sub-palettes of 15 colours: a sky that is
  transparent but for clouds (tiles repeated and mirrored), hills of noise, ground of bricks;
- sprites.png: a 1024x1024 RGBA sheet of 1,024 sprites of 32x32, each in one of the 8
  sub-palettes, every other one the mirror of the one before;
- large.png: a 4096x4096 RGBA picture, 16 such sheets, each with its sub-palettes' colours
  dealt out anew, so that its tiles are distinct;
- tiles.bin: 1,024 4 bpp tiles (32,768 bytes), the first 1,024 tiles of the sprite sheet;
- NAME.sets and NAME.png for each instance of the packer: a tile's colours a line, as
  pack_sets reads them, and a picture of one tile a set, 20 tiles a row.

  /usr/bin/python3 bench/tiles_pictures.py FOLDER
"""
import random
import sys

from PIL import Image

TILE = 8


def rgb(word):
    """The RGB colour whose components truncate to the word's (each 5-bit value c as 8c + c/4)."""
    return tuple(((word >> shift & 31) << 3) | ((word >> shift & 31) >> 2) for shift in (0, 5, 10))


def palettes(rand, count=8, size=15):
    words = rand.sample(range(0x8000), count * size)
    return [[rgb(w) for w in words[p * size:(p + 1) * size]] for p in range(count)]


def background(rand):
    pals = palettes(rand)
    width, height = 256, 224
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    pixels = image.load()
    # Clouds: four cloud tiles, each drawn once and then placed as it is or mirrored.
    clouds = []
    for _ in range(4):
        cells = [[None] * TILE for _ in range(TILE)]
        for y in range(TILE):
            for x in range(TILE):
                if (x - 3.5) ** 2 + (y - 4) ** 2 < 12 + rand.random() * 6:
                    cells[y][x] = pals[0][rand.randrange(4)]
        clouds.append(cells)
    for ty in range(10):
        for tx in range(32):
            if (tx * 7 + ty * 3) % 5 != 0:
                continue
            cells = clouds[(tx + ty) % 4]
            mirror = (tx // 2) % 2
            for y in range(TILE):
                for x in range(TILE):
                    colour = cells[y][TILE - 1 - x if mirror else x]
                    if colour is not None:
                        pixels[tx * TILE + x, ty * TILE + y] = colour + (255,)
    # Hills: noise over 3 sub-palettes by column.
    for y in range(80, 144):
        for x in range(width):
            pal = pals[1 + (x // 88) % 3]
            ridge = 96 + int(12 * ((x * 37 % 101) / 101.0))
            if y >= ridge:
                pixels[x, y] = pal[rand.randrange(15)] + (255,)
    # Ground: bricks, four sub-palettes, a few cracked bricks.
    for y in range(144, height):
        for x in range(width):
            pal = pals[4 + (x // 64) % 4]
            mortar = y % 8 == 0 or (x + (4 if (y // 8) % 2 else 0)) % 16 == 0
            colour = pal[0] if mortar else pal[1 + ((x // 16 + y // 8) % 3)]
            if not mortar and rand.random() < 0.02:
                colour = pal[4 + rand.randrange(11)]
            pixels[x, y] = colour + (255,)
    return image


def sprite_indices(rand, width, height):
    """An index a pixel, 0 transparent, else 1 + sub-palette x 15 + colour: sprites of 32x32."""
    indices = bytearray(width * height)
    side = 32
    previous = None
    for sy in range(height // side):
        for sx in range(width // side):
            if previous is not None and (sx + sy) % 2 == 1:
                cells = [row[::-1] for row in previous]
            else:
                pal = rand.randrange(8)
                cx, cy = 15.5 + rand.uniform(-3, 3), 15.5 + rand.uniform(-3, 3)
                rx, ry = rand.uniform(8, 15), rand.uniform(8, 15)
                shades = rand.sample(range(15), rand.randrange(4, 16))
                cells = []
                for y in range(side):
                    row = []
                    for x in range(side):
                        inside = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                        if inside < 1:
                            shade = shades[min(len(shades) - 1, int(inside * len(shades)))]
                            if rand.random() < 0.1:
                                shade = rand.choice(shades)
                            row.append(1 + pal * 15 + shade)
                        else:
                            row.append(0)
                    cells.append(row)
            previous = cells
            for y in range(side):
                at = (sy * side + y) * width + sx * side
                indices[at:at + side] = bytes(cells[y])
    return indices


def sheet_image(indices, width, height, pals):
    """The sheet of indices in RGBA, index 0 transparent."""
    image = Image.frombytes("P", (width, height), bytes(indices))
    flat = [0, 0, 0]
    for pal in pals:
        for colour in pal:
            flat.extend(colour)
    image.putpalette(flat + [0] * (768 - len(flat)))
    image.info["transparency"] = 0
    return image.convert("RGBA")


def planar_4bpp(cells):
    """The 32 bytes of a 4 bpp tile of 64 indices, row-major."""
    data = bytearray(32)
    for y in range(TILE):
        for plane in range(4):
            byte = 0
            for x in range(TILE):
                byte |= ((cells[y * TILE + x] >> plane) & 1) << (7 - x)
            data[(plane // 2) * 16 + y * 2 + plane % 2] = byte
    return bytes(data)


def sprites_and_tiles(rand, folder):
    pals = palettes(rand)
    side = 1024
    indices = sprite_indices(rand, side, side)
    sheet_image(indices, side, side, pals).save(folder + "/sprites.png")
    # Each sub-palette's colours dealt out anew for each of the 16 sheets of the large one.
    large = Image.new("RGBA", (4096, 4096))
    for part in range(16):
        dealt = [rand.sample(pal, len(pal)) for pal in pals]
        large.paste(sheet_image(indices, side, side, dealt), ((part % 4) * side, (part // 4) * side))
    large.save(folder + "/large.png")
    with open(folder + "/tiles.bin", "wb") as tiles:
        for t in range(1024):
            tx, ty = t % (side // TILE), t // (side // TILE)
            cells = [0] * 64
            for y in range(TILE):
                for x in range(TILE):
                    index = indices[(ty * TILE + y) * side + tx * TILE + x]
                    cells[y * TILE + x] = 0 if index == 0 else 1 + (index - 1) % 15
            tiles.write(planar_4bpp(cells))


def random_sets(rand, count, colours, low, high):
    pool = list(range(100, 100 + colours))
    sets = []
    for _ in range(count):
        rand.shuffle(pool)
        sets.append(sorted(pool[:rand.randint(low, high)]))
    return sets


def groups_of_fifteen(rand, groups, tiles_each, low, high):
    """Groups of 15 colours, each over tiles of low..high of them that together hold all 15."""
    words = rand.sample(range(0x8000), groups * 15)
    sets = []
    for g in range(groups):
        colours = words[g * 15:(g + 1) * 15]
        for t in range(tiles_each):
            rand.shuffle(colours)
            chosen = colours[:rand.randint(low, high)]
            if t == 0:
                chosen = colours[:8]
            elif t == 1:
                chosen = colours[7:]
            sets.append(sorted(chosen))
    rand.shuffle(sets)
    return sets


def apart():
    """Nine tiles of 8 colours, no two sharing one, and a tile of two colours across each pair."""
    sets = []
    for t in range(9):
        sets.append([t * 8 + c for c in range(8)])
        sets.append(sorted([t * 8, (t * 8 + 9) % 72]))
    return sets


def planted(rand, hidden, pool, tiles, low, high):
    """Hidden sub-palettes of 15 colours drawn from a pool they share, and tiles each of
    low..high colours of one of them: they fit in `hidden` sub-palettes, and not plainly."""
    words = rand.sample(range(0x8000), pool)
    pals = [rand.sample(words, 15) for _ in range(hidden)]
    return [sorted(rand.sample(pals[t % hidden], rand.randint(low, high))) for t in range(tiles)]


def set_picture(sets, across=20):
    """One tile a set, the set's colours laid over its 64 pixels in turn; the rest transparent."""
    down = (len(sets) + across - 1) // across
    image = Image.new("RGBA", (across * TILE, down * TILE), (0, 0, 0, 0))
    pixels = image.load()
    for s, words in enumerate(sets):
        colours = [rgb(w) + (255,) for w in words]
        for i in range(64):
            x, y = i % TILE, i // TILE
            pixels[(s % across) * TILE + x, (s // across) * TILE + y] = colours[i % len(colours)]
    return image


def packer_instances(rand, folder):
    instances = {
        "random-300": random_sets(rand, 300, 120, 3, 8),
        "random-200": random_sets(rand, 200, 90, 2, 9),
        "fifteen-9x6": groups_of_fifteen(rand, 9, 6, 4, 8),
        "fifteen-9x10": groups_of_fifteen(rand, 9, 10, 2, 5),
        "fifteen-40x8": groups_of_fifteen(rand, 40, 8, 3, 7),
        "apart-9": apart(),
        "planted-8": planted(rand, 8, 80, 1024, 4, 12),
        "planted-9": planted(rand, 9, 90, 1024, 4, 12),
    }
    for name, sets in instances.items():
        with open("%s/%s.sets" % (folder, name), "w") as out:
            out.writelines(" ".join("%x" % w for w in words) + "\n" for words in sets)
        set_picture(sets).save("%s/%s.png" % (folder, name))


def main():
    folder = sys.argv[1]
    background(random.Random(224)).save(folder + "/background.png")
    sprites_and_tiles(random.Random(1024), folder)
    packer_instances(random.Random(15), folder)


main()
