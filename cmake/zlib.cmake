# zlib for snes-palette's PNG reader and writer.
