; Orvane picture fixture, ROM 0: a known pattern in screen mode MODE (1-4,
; given with pasmo --equ MODE=n), for the picture's end-to-end tests, which
; build the picture they expect from the same description (picture_test.cpp):
;
; - The CLUT is the table `clut` below; the border shows entry BORDER_ENTRY.
; - Mode 4: the byte at index i (0-127) of display line y holds the pixels
;   ((i / 8 + y / 8) mod 16) and ((i + y) mod 16), high nibble left.
; - Mode 3: the byte at index i of line y is (i + y) mod 256, four pixels of
;   two bits, high bits left.
; - Modes 1 and 2: the pixel byte of cell x (0-31) on line y is
;   (8 * x + y) mod 256, leftmost pixel in bit 7. The attribute of cell x in
;   character row r (mode 1: r = y / 8; mode 2: r = y) has ink x mod 8,
;   paper (r + 3) mod 8, bright when x mod 16 >= 8, and flash when x >= 16
;   and r is odd.
; - A line interrupt at SPLIT_LINE sets CLUT entry SPLIT_ENTRY to
;   SPLIT_COLOUR; the frame interrupt sets it back to its colour in the
;   table. So from display line SPLIT_LINE down the entry shows SPLIT_COLOUR.
; - Space held at a frame interrupt turns the border to entry PRESSED_BORDER
;   until the next reset: a test sees from it that its keys reach the machine.
;
; Assembled with pasmo --alocal: labels starting with _ are local.

PORT_CLUT       equ 248         ; the entry in the high byte of the address
PORT_STATUS     equ 249         ; read: interrupt bits, active low; write: line interrupt
PORT_HMPR       equ 251
PORT_VMPR       equ 252
PORT_BORDER     equ 254         ; write: border; read: the keyboard
SPACE_ROW       equ 7Fh         ; the high address byte selecting space's row (bit 0)

LINE_INTERRUPT  equ 0           ; STATUS bit

SCREEN_PAGE     equ 4           ; even, for modes 3 and 4
SCREEN          equ 8000h       ; the screen's pages in sections C and D
STACK_TOP       equ 8000h       ; the top of section B

BORDER_ENTRY    equ 15
PRESSED_BORDER  equ 3
SPLIT_LINE      equ 96
SPLIT_ENTRY     equ 0
SPLIT_COLOUR    equ 5Ah

        org 0

reset:
        di
        jp start

        ds 38h - $
; The line interrupt changes the split entry, the frame interrupt sets it
; back for the top of the next frame and looks at space.
interrupt:
        push af
        in a,(PORT_STATUS)
        rra
        ld a,SPLIT_COLOUR
        jr nc,_set
        ld a,SPACE_ROW
        in a,(PORT_BORDER)
        rra
        jr c,_restore
        ld a,PRESSED_BORDER
        out (PORT_BORDER),a
_restore:
        ld a,(clut + SPLIT_ENTRY)
_set:
        push bc
        ld bc,SPLIT_ENTRY * 256 + PORT_CLUT
        out (c),a
        pop bc
        pop af
        ei
        reti

        ds 66h - $
        retn

start:
        ld sp,STACK_TOP
        ld a,SCREEN_PAGE
        out (PORT_HMPR),a
        ld hl,clut
        call load_clut
        ; Entry bits 0-2, and bit 3 as bit 5.
        ld a,BORDER_ENTRY MOD 8 + (BORDER_ENTRY / 8) * 32
        out (PORT_BORDER),a
        call draw
        ld a,SCREEN_PAGE + (MODE - 1) * 32
        out (PORT_VMPR),a
        ld a,SPLIT_LINE
        out (PORT_STATUS),a
        im 1
        ei
idle:
        halt
        jr idle

        include "clut.asm"

clut:
        db 00h, 11h, 22h, 7Fh, 33h, 44h, 55h, 66h, 08h, 70h, 10h, 20h, 40h, 2Eh, 4Ch, 19h

IF MODE >= 3

; Mode 4 packs two pixels a byte, high nibble first; mode 3 packs four.
draw:
        ld hl,SCREEN
        ld d,0                  ; y
_line:
        ld e,0                  ; i
_byte:
IF MODE = 4
        ld a,e
        rrca
        rrca
        rrca
        and 1Fh
        ld b,a
        ld a,d
        rrca
        rrca
        rrca
        and 1Fh
        add a,b
        and 0Fh
        rlca
        rlca
        rlca
        rlca
        ld b,a
        ld a,e
        add a,d
        and 0Fh
        or b
ELSE
        ld a,e
        add a,d
ENDIF
        ld (hl),a
        inc hl
        inc e
        ld a,e
        cp 128
        jr nz,_byte
        inc d
        ld a,d
        cp 192
        jr nz,_line
        ret

ENDIF

IF MODE < 3

IF MODE = 1
ATTRIBUTES      equ SCREEN + 6144
ROWS            equ 24

; HL = the address of line D in the older machines' layout: thirds of 64
; lines, the eight lines of a character row 256 bytes apart.
line_address:
        ld a,d
        and 0C0h
        rrca
        rrca
        rrca
        ld h,a
        ld a,d
        and 07h
        or h
        or SCREEN / 256
        ld h,a
        ld a,d
        and 38h
        rlca
        rlca
        ld l,a
        ret
ELSE
ATTRIBUTES      equ SCREEN + 8192
ROWS            equ 192

; HL = the address of line D: 32 bytes a line.
line_address:
        ld l,d
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        ld a,h
        or SCREEN / 256
        ld h,a
        ret
ENDIF

draw:
        ld d,0                  ; y
_line:
        call line_address
        ld e,0                  ; x
_cell:
        ld a,e
        rlca
        rlca
        rlca
        add a,d
        ld (hl),a
        inc hl
        inc e
        ld a,e
        cp 32
        jr nz,_cell
        inc d
        ld a,d
        cp 192
        jr nz,_line

        ld hl,ATTRIBUTES
        ld d,0                  ; r
_row:
        ld e,0                  ; x
_attribute:
        ld a,d
        add a,3
        and 07h
        rlca
        rlca
        rlca
        ld b,a
        ld a,e
        and 07h
        or b
        ld b,a
        bit 3,e
        jr z,_steady
        set 6,b
_steady:
        ld a,e
        cp 16
        jr c,_store
        bit 0,d
        jr z,_store
        set 7,b
_store:
        ld (hl),b
        inc hl
        inc e
        ld a,e
        cp 32
        jr nz,_attribute
        inc d
        ld a,d
        cp ROWS
        jr nz,_row
        ret

ENDIF

; A ROM image is 16 KB.
        ds 4000h - $, 0
