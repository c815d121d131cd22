; Shows one background on the SNES: tile data, a 32x32 map and a palette, loaded by DMA while
; the screen is blanked, then BG1 alone on the main screen in BG_MODE (0: 2 bpp, 1: 4 bpp,
; 3: 8 bpp), every other layer and effect off; its map entries 8x8 tiles, or 16x16 cells with
; BG1_LARGE_TILES 1 (0 when it is not defined). The data comes from tiles.bin, map.bin and
; palette.bin, found through ca65's --bin-include-dir. The checksum is left for the builder:
; complement $FFFF and sum $0000 add up as any valid pair does.

.p816
.ifndef BG_MODE
  .error "BG_MODE must be defined: 0, 1 or 3"
.endif
.ifndef BG1_LARGE_TILES
BG1_LARGE_TILES = 0
.endif

OBSEL_VALUE = $00
MAIN_LAYERS = $01               ; BG1 alone on the main screen

.include "console_start.inc"

; VRAM word addresses: the tiles from 0, the map's one screen in the last 2 KiB words but 2.
TILE_WORDS = $0000
MAP_WORDS  = $7800

.segment "CODE"
.a8
.i16

reset:
        start_console
.if BG1_LARGE_TILES
        lda #BG_MODE | $10      ; BG1's tile size bit: 16x16 cells
        sta BGMODE
.endif

        lda #$80
        sta VMAIN               ; a word at a time, after its high byte
        ldx #TILE_WORDS
        stx VMADDL
        dma_to $18, tiles, tiles_end - tiles ; $2118 and $2119 in turn
        ldx #MAP_WORDS
        stx VMADDL
        dma_to $18, map, map_end - map
        stz CGADD
        dma_to $22, palette, palette_end - palette

        lda #$0F
        sta INIDISP             ; full brightness, screen on
forever:
        bra forever

ignore:
        rti

.segment "RODATA"
tiles:
        .incbin "tiles.bin"
tiles_end:
map:
        .incbin "map.bin"
map_end:
palette:
        .incbin "palette.bin"
palette_end:

console_header
