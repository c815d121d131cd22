; Shows one background on the SNES: tile data, a 32x32 map and a palette, loaded by DMA while
; the screen is blanked, then BG1 alone on the main screen in BG_MODE (0: 2 bpp, 1: 4 bpp,
; 3: 8 bpp), every other layer and effect off. The data comes from tiles.bin, map.bin and
; palette.bin, found through ca65's --bin-include-dir. The checksum is left for the builder:
; complement $FFFF and sum $0000 add up as any valid pair does.

.p816
.ifndef BG_MODE
  .error "BG_MODE must be defined: 0, 1 or 3"
.endif

; PPU and CPU registers
INIDISP  = $2100
OBSEL    = $2101
BGMODE   = $2105
MOSAIC   = $2106
BG1SC    = $2107
BG2SC    = $2108
BG3SC    = $2109
BG4SC    = $210A
BG12NBA  = $210B
BG34NBA  = $210C
BG1HOFS  = $210D
BG1VOFS  = $210E
VMAIN    = $2115
VMADDL   = $2116
M7SEL    = $211A
CGADD    = $2121
W12SEL   = $2123
W34SEL   = $2124
WOBJSEL  = $2125
WH0      = $2126
WBGLOG   = $212A
WOBJLOG  = $212B
TM       = $212C
TS       = $212D
TMW      = $212E
TSW      = $212F
CGWSEL   = $2130
CGADSUB  = $2131
COLDATA  = $2132
SETINI   = $2133
NMITIMEN = $4200
MDMAEN   = $420B
HDMAEN   = $420C
MEMSEL   = $420D
DMAP0    = $4300
BBAD0    = $4301
A1T0L    = $4302
A1B0     = $4304
DAS0L    = $4305

; VRAM word addresses: the tiles from 0, the map's one screen in the last 2 KiB words but 2.
TILE_WORDS = $0000
MAP_WORDS  = $7800

; DMA on channel 0 from bank 0 to PPU register $21xx: to VRAM's pair of data registers
; ($18) two registers a byte in turn, to one register (CGRAM's $22) the same one.
.macro dma_to register, source, count
        .if register = $18
        lda #$01
        .else
        lda #$00
        .endif
        sta DMAP0
        lda #register
        sta BBAD0
        ldx #.loword(source)
        stx A1T0L
        lda #^source
        sta A1B0
        ldx #count
        stx DAS0L
        lda #$01
        sta MDMAEN
.endmacro

.segment "CODE"
.a8
.i16

reset:
        sei
        clc
        xce                     ; native mode
        cld
        rep #$10                ; 16-bit index registers
        sep #$20                ; 8-bit accumulator
        ldx #$1FFF
        txs
        pea $0000
        pld                     ; direct page 0
        lda #$00
        pha
        plb                     ; data bank 0

        lda #$80
        sta INIDISP             ; blank the screen while loading
        stz NMITIMEN            ; no interrupts, no joypad reading
        stz HDMAEN
        stz MDMAEN
        stz MEMSEL

        ; Every register the picture depends on, since power on leaves them undefined.
        stz OBSEL
        lda #BG_MODE            ; 8x8 tiles, BG3 not raised
        sta BGMODE
        stz MOSAIC
        lda #(MAP_WORDS >> 10) << 2 ; one 32x32 screen
        sta BG1SC
        stz BG2SC
        stz BG3SC
        stz BG4SC
        lda #TILE_WORDS >> 12
        sta BG12NBA
        stz BG34NBA
        ; Scroll registers are written twice, low byte then high. The first line shown is the
        ; console's line 1, so a vertical scroll of -1 puts the map's row 0 at the top.
        ldx #0
@scroll:
        stz BG1HOFS,x
        stz BG1HOFS,x
        lda #$FF
        sta BG1VOFS,x
        lda #$03
        sta BG1VOFS,x
        inx
        inx
        cpx #8
        bne @scroll
        stz M7SEL
        stz W12SEL
        stz W34SEL
        stz WOBJSEL
        ldx #0
@window:
        stz WH0,x
        inx
        cpx #4
        bne @window
        stz WBGLOG
        stz WOBJLOG
        lda #$01
        sta TM                  ; BG1 alone on the main screen
        stz TS
        stz TMW
        stz TSW
        stz CGWSEL              ; no direct colour, no clipping
        stz CGADSUB             ; no colour math
        lda #$E0
        sta COLDATA             ; fixed colour black
        stz SETINI              ; no interlace, no overscan, no pseudo high resolution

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

.segment "HEADER"
        .byte "SNES-COLOR TEST      " ; 21 characters
        .byte $20               ; LoROM, slow ROM
        .byte $00               ; ROM only
        .byte $05               ; 32 KiB
        .byte $00               ; no RAM
        .byte $01               ; North America, NTSC
        .byte $00               ; no licensee
        .byte $00               ; version 0
        .word $FFFF             ; checksum complement
        .word $0000             ; checksum

.segment "VECTORS"
        ; native mode: unused, unused, COP, BRK, ABORT, NMI, unused, IRQ
        .addr ignore, ignore, ignore, ignore, ignore, ignore, ignore, ignore
        ; emulation mode: unused, unused, COP, unused, ABORT, NMI, RESET, IRQ/BRK
        .addr ignore, ignore, ignore, ignore, ignore, ignore, reset, ignore
