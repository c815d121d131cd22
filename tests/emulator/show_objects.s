; Shows objects on the SNES: object tile data, the objects' palette and an object table,
; loaded by DMA while the screen is blanked, then the objects alone on the main screen, every
; layer and effect off. OBJ_SIZES (0 to 5) chooses the sizes, 8/16, 8/32, 8/64, 16/32, 16/64
; or 32/64; the two halves of the tile table lie one after the other from VRAM word 0. The data
; comes from tiles.bin (loaded from tile TILE_START of the table on), backdrop.bin (CGRAM colour
; 0), palette.bin (from CGRAM colour 128) and oam.bin (the whole object table, 544 bytes), found
; through ca65's --bin-include-dir. The checksum is left for the builder, as for
; show_background.s.

.p816
.ifndef OBJ_SIZES
  .error "OBJ_SIZES must be defined: 0 to 5"
.endif
.ifndef TILE_START
  .error "TILE_START must be defined: the table tile that the data's tile 0 goes to"
.endif

BG_MODE     = 1
OBSEL_VALUE = OBJ_SIZES << 5    ; tiles from VRAM word 0, the second half right after the first
MAIN_LAYERS = $10               ; the objects alone on the main screen

.include "console_start.inc"

TILE_WORDS = $0000
MAP_WORDS  = $7800
OAMDATA    = $04                ; $2104, through dma_to
CGDATA     = $22

.segment "CODE"
.a8
.i16

reset:
        start_console

        lda #$80
        sta VMAIN               ; a word at a time, after its high byte
        ldx #TILE_START * 16    ; 16 words a tile of 4 bpp
        stx VMADDL
        dma_to $18, tiles, tiles_end - tiles
        stz CGADD
        dma_to CGDATA, backdrop, backdrop_end - backdrop
        lda #128
        sta CGADD
        dma_to CGDATA, palette, palette_end - palette
        stz OAMADDL
        stz OAMADDH
        dma_to OAMDATA, oam, oam_end - oam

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
backdrop:
        .incbin "backdrop.bin"
backdrop_end:
palette:
        .incbin "palette.bin"
palette_end:
oam:
        .incbin "oam.bin"
oam_end:

console_header
