; Orvane test card, ROM 0.
;
; A firmware for the emulated machine that shows what the emulator can do:
; a mode 4 picture with colour bars, a colour strip and a title in a font of
; its own, a border, a frame counter driven by the frame interrupt, a map of
; the keyboard matrix that lights the keys held down, a line sent to the
; printer on P, and a mode 3 picture on M (M again comes back).
;
; After a reset ROM 0 is in section A (0000h) and RAM pages 1, 2 and 3 are
; in sections B, C and D. Page 1 holds the variables and the stack; the mode
; 4 picture is pages 2 and 3 at 8000h, the mode 3 picture pages 4 and 5,
; paged in at 8000h only while it is drawn. Display line y of either picture
; is at 8000h + 128 * y: 128 bytes, two 4-bit pixels a byte in mode 4, four
; 2-bit pixels in mode 3.
;
; Assembled with pasmo --alocal: labels starting with _ are local.

PORT_PRINT_DATA equ 232
PORT_PRINT_CTRL equ 233
PORT_CLUT       equ 248         ; CLUT entry in the high byte of the address
PORT_STATUS     equ 249
PORT_LMPR       equ 250
PORT_HMPR       equ 251
PORT_VMPR       equ 252
PORT_BORDER     equ 254         ; keyboard on reading

SCREEN          equ 8000h
VMPR_MODE4      equ 62h         ; mode 4, pages 2 and 3
VMPR_MODE3      equ 44h         ; mode 3, pages 4 and 5
HMPR_CARD       equ 2           ; pages 2 and 3 at 8000h
HMPR_MODE3      equ 4           ; pages 4 and 5 at 8000h
BORDER_ON       equ 27h         ; CLUT entry 15: bits 0-2, and bit 5 for bit 3
BORDER_OFF      equ 0A7h        ; the same with the screen-off bit

; CLUT entries of the test card (the palette table below gives the colours).
C_BLACK         equ 0
C_BLUE          equ 1
C_RED           equ 2
C_WHITE         equ 3
C_MAGENTA       equ 4
C_GREEN         equ 5
C_CYAN          equ 6
C_YELLOW        equ 7
C_DARKGREY      equ 8
C_GREY          equ 9
C_BORDER        equ 15

; Where things are on the card: x in bytes (two pixels), y in lines.
TITLE_X         equ 32
TITLE_Y         equ 4
BARS_Y          equ 16
BARS_H          equ 64
BAR_W           equ 16
STRIP_Y         equ 84
STRIP_H         equ 12
STRIP_W         equ 8
FRAME_X         equ 8
FRAME_Y         equ 100
DIGITS_X        equ FRAME_X + 6 * 4
HELP_Y          equ 112
GRID_X          equ 48
GRID_Y          equ 124
GRID_CELL_W     equ 6
GRID_CELL_H     equ 4
GRID_STEP_X     equ 8
GRID_STEP_Y     equ 6
FOOTER_Y        equ 184
KEY_UP_FILL     equ C_GREY * 11h
KEY_DOWN_FILL   equ C_YELLOW * 11h

; Variables in page 1.
VARS            equ 4000h
frames          equ VARS + 00h  ; word, counted by the frame interrupt
frames_shown    equ VARS + 02h  ; word
fill_value      equ VARS + 04h
glyph_rows      equ VARS + 05h
row_bits        equ VARS + 06h
cells_left      equ VARS + 07h
grid_row        equ VARS + 08h
mode3_on        equ VARS + 09h
pair_table      equ VARS + 10h  ; 4 bytes: the byte for each pair of glyph bits
keys_now        equ VARS + 20h  ; 9 rows as read this frame
keys_shown      equ VARS + 29h  ; 9 rows as drawn: keys_now + 9
keys_before     equ VARS + 40h  ; 9 rows as read the frame before
digit_buf       equ VARS + 50h  ; 5 digits and a 0
print_digits    equ VARS + 58h
STACK_TOP       equ 8000h

        org 0

reset:
        di
        jp start

        ds 38h - $
; The frame interrupt (mode 1). The status port shows it in bit 3, active
; low; nothing else interrupts on this machine, but the test is cheap.
frame_interrupt:
        push af
        in a,(PORT_STATUS)
        bit 3,a
        jr nz,_done
        push hl
        ld hl,(frames)
        inc hl
        ld (frames),hl
        pop hl
_done:
        pop af
        ei
        reti

        ds 66h - $
nmi:
        retn

start:
        ld sp,STACK_TOP
        im 1
        xor a
        out (PORT_LMPR),a
        ld a,HMPR_CARD
        out (PORT_HMPR),a
        ; The picture is built with the screen off; the border shows.
        ld a,BORDER_OFF
        out (PORT_BORDER),a
        call clear_vars
        ld hl,palette
        call load_clut
        ld a,HMPR_MODE3
        out (PORT_HMPR),a
        call draw_mode3_picture
        ld a,HMPR_CARD
        out (PORT_HMPR),a
        call draw_card
        ld a,VMPR_MODE4
        out (PORT_VMPR),a
        ld a,BORDER_ON
        out (PORT_BORDER),a
        ei
main_loop:
        halt
        call show_frames
        call scan_keys
        call show_keys
        call check_print
        call check_mode
        ld hl,keys_now
        ld de,keys_before
        ld bc,9
        ldir
        jr main_loop

clear_vars:
        ld hl,VARS
        ld de,VARS + 1
        ld bc,255
        ld (hl),0
        ldir
        ld hl,0FFFFh
        ld (frames_shown),hl
        ld hl,keys_shown
        ld b,9
_rows:
        ld (hl),0FFh
        inc hl
        djnz _rows
        ld hl,keys_before
        ld b,9
_before:
        ld (hl),0FFh
        inc hl
        djnz _before
        ret

        include "clut.asm"

; Clears the 24 KB of the picture paged in at 8000h.
clear_picture:
        ld hl,SCREEN
        ld de,SCREEN + 1
        ld bc,6000h - 1
        ld (hl),0
        ldir
        ret

draw_card:
        call clear_picture
        ld d,C_WHITE
        ld e,C_BLACK
        call set_colours
        ld hl,title_text
        ld b,TITLE_X
        ld c,TITLE_Y
        call draw_text

        ; Eight bars, brightest first.
        ld hl,bar_fills
        ld b,0
_bar:
        ld a,(hl)
        push hl
        push bc
        ld c,BARS_Y
        ld d,BAR_W
        ld e,BARS_H
        call fill_rect
        pop bc
        pop hl
        inc hl
        ld a,b
        add a,BAR_W
        ld b,a
        cp 8 * BAR_W
        jr nz,_bar

        ; All sixteen entries in order.
        ld b,0
        xor a
_strip:
        push af
        push bc
        ld c,STRIP_Y
        ld d,STRIP_W
        ld e,STRIP_H
        call fill_rect
        pop bc
        pop af
        add a,11h               ; carries after entry 15
        push af
        ld a,b
        add a,STRIP_W
        ld b,a
        pop af
        jr nc,_strip

        ld hl,frame_text
        ld b,FRAME_X
        ld c,FRAME_Y
        call draw_text
        ld hl,help_text
        ld b,FRAME_X
        ld c,HELP_Y
        call draw_text
        ld hl,keys_text
        ld b,FRAME_X
        ld c,GRID_Y
        call draw_text
        ld d,C_GREY
        ld e,C_BLACK
        call set_colours
        ld hl,footer_text
        ld b,FRAME_X
        ld c,FOOTER_Y
        call draw_text

        ; The key map with every key up; later frames redraw changed rows.
        xor a
        ld (grid_row),a
        ld c,GRID_Y
_grid:
        ld a,0FFh
        call draw_key_row
        call next_key_row
        jr nz,_grid
        ret

; The mode 3 picture: four bars in CLUT entries 0-3 and two lines of text.
; Each 2-bit pixel is written twice, so the window's every-second-pixel
; view and the full 512-pixel line show the same picture.
draw_mode3_picture:
        call clear_picture
        ld d,C_WHITE * 5
        ld e,C_BLACK * 5
        call set_colours
        ld hl,mode3_title
        ld b,38
        ld c,TITLE_Y
        call draw_text
        ld hl,mode3_help
        ld b,46
        ld c,176
        call draw_text
        ld b,0
        xor a
_bar:
        push af
        push bc
        ld c,BARS_Y
        ld d,32
        ld e,144
        call fill_rect
        pop bc
        pop af
        add a,55h               ; carries after entry 3
        push af
        ld a,b
        add a,32
        ld b,a
        pop af
        jr nc,_bar
        ret

; HL = SCREEN + 128 * C + B, for B < 128 and C < 192. Only A changes.
line_addr:
        ld a,c
        and 1
        rrca
        or b
        ld l,a
        ld a,c
        srl a
        or 80h
        ld h,a
        ret

; Fills D bytes by E lines from byte B of line C with the byte A. Changes
; C and E.
fill_rect:
        ld (fill_value),a
_row:
        call line_addr
        ld a,(fill_value)
        push bc
        ld b,d
_byte:
        ld (hl),a
        inc hl
        djnz _byte
        pop bc
        inc c
        dec e
        jr nz,_row
        ret

; The bytes for text in ink D and paper E, both 4-bit values as they go into
; a pixel: a CLUT entry in mode 4, entry * 5 in mode 3.
set_colours:
        ld a,e
        rlca
        rlca
        rlca
        rlca
        ld b,a
        ld a,d
        rlca
        rlca
        rlca
        rlca
        ld c,a
        ld hl,pair_table
        ld a,b
        or e
        ld (hl),a
        inc hl
        ld a,b
        or d
        ld (hl),a
        inc hl
        ld a,c
        or e
        ld (hl),a
        inc hl
        ld a,c
        or d
        ld (hl),a
        ret

; Draws the zero-terminated text at HL from byte B of line C, 4 bytes (8
; pixels) a character.
draw_text:
        ld a,(hl)
        or a
        ret z
        push hl
        call draw_char
        pop hl
        inc hl
        inc b
        inc b
        inc b
        inc b
        jr draw_text

; Character A at byte B of line C; keeps B and C.
draw_char:
        push bc
        sub FONT_FIRST
        cp FONT_LAST - FONT_FIRST + 1
        jr c,_known
        xor a
_known:
        ld l,a
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        ld de,font
        add hl,de
        ex de,hl
        ld a,8
        ld (glyph_rows),a
_row:
        call line_addr
        ld a,(de)
        inc de
        push bc
        ld b,4
_pair:
        rlca
        rlca
        push af
        and 3
        push hl
        ld hl,pair_table
        add a,l
        ld l,a
        ld c,(hl)
        pop hl
        ld (hl),c
        inc hl
        pop af
        djnz _pair
        pop bc
        inc c
        ld a,(glyph_rows)
        dec a
        ld (glyph_rows),a
        jr nz,_row
        pop bc
        ret

; The frame counter, when it has moved on.
show_frames:
        ld hl,(frames)
        ld de,(frames_shown)
        or a
        sbc hl,de
        ret z
        ld hl,(frames)
        ld (frames_shown),hl
        ld de,digit_buf
        call to_decimal
        ld d,C_YELLOW
        ld e,C_BLACK
        call set_colours
        ld hl,digit_buf
        ld b,DIGITS_X
        ld c,FRAME_Y
        jp draw_text

; HL as five decimal digits and a 0 at DE.
to_decimal:
        ld bc,-10000
        call _digit
        ld bc,-1000
        call _digit
        ld bc,-100
        call _digit
        ld bc,-10
        call _digit
        ld a,l
        add a,'0'
        ld (de),a
        inc de
        xor a
        ld (de),a
        ret
_digit:
        ld a,'0' - 1
_count:
        inc a
        add hl,bc
        jr c,_count
        sbc hl,bc
        ld (de),a
        inc de
        ret

; Rows 0-7 through the keyboard port (bits 0-4) and the status port (bits
; 5-7), each selected by a 0 in the high byte of the address; row 8 with
; the high byte all ones. A 0 bit is a key held down.
scan_keys:
        ld hl,keys_now
        ld b,0FEh
_row:
        ld c,PORT_BORDER
        in a,(c)
        and 1Fh
        ld d,a
        ld c,PORT_STATUS
        in a,(c)
        and 0E0h
        or d
        ld (hl),a
        inc hl
        rlc b
        jr c,_row
        ld b,0FFh
        ld c,PORT_BORDER
        in a,(c)
        or 0E0h
        ld (hl),a
        ret

; Redraws the rows of the key map that changed since they were drawn.
show_keys:
        ld ix,keys_now
        ld c,GRID_Y
        xor a
        ld (grid_row),a
_row:
        ld a,(ix + 0)
        cp (ix + 9)
        jr z,_same
        ld (ix + 9),a
        call draw_key_row
_same:
        inc ix
        call next_key_row
        jr nz,_row
        ret

; Steps C and (grid_row) on to the next row of the key map; Z once all
; nine rows are done.
next_key_row:
        ld a,c
        add a,GRID_STEP_Y
        ld c,a
        ld a,(grid_row)
        inc a
        ld (grid_row),a
        cp 9
        ret

; One row of the key map: A the row's bits, C its line, (grid_row) its
; number. Row 8 has five keys. Keeps C.
draw_key_row:
        ld (row_bits),a
        ld a,(grid_row)
        cp 8
        ld a,8
        jr nz,_count
        ld a,5
_count:
        ld (cells_left),a
        ld b,GRID_X
_cell:
        ld a,(row_bits)
        rrca
        ld (row_bits),a
        ld a,KEY_UP_FILL
        jr c,_up
        ld a,KEY_DOWN_FILL
_up:
        push bc
        ld d,GRID_CELL_W
        ld e,GRID_CELL_H
        call fill_rect
        pop bc
        ld a,b
        add a,GRID_STEP_X
        ld b,a
        ld a,(cells_left)
        dec a
        ld (cells_left),a
        jr nz,_cell
        ret

; P (row 5, bit 0) going down prints a line.
check_print:
        ld hl,keys_now + 5
        ld c,01h
        call went_down
        ret nz
        jp print_line

; M (row 7, bit 2) going down switches between the two pictures.
check_mode:
        ld hl,keys_now + 7
        ld c,04h
        call went_down
        ret nz
        ld a,(mode3_on)
        xor 1
        ld (mode3_on),a
        ld a,VMPR_MODE4
        jr z,_set
        ld a,VMPR_MODE3
_set:
        out (PORT_VMPR),a
        ret

; Z when a key went down since the frame before: HL its row in keys_now,
; C its bit. A key down reads 0.
went_down:
        ld de,keys_before - keys_now
        ex de,hl
        add hl,de
        ld a,(hl)
        cpl
        ex de,hl
        or (hl)
        and c
        ret

print_line:
        ld hl,(frames)
        ld de,print_digits
        call to_decimal
        ld hl,print_text
        call print_string
        ret c
        ld hl,print_digits
        call print_string
        ret c
        ld hl,crlf_text
        jp print_string

; The zero-terminated text at HL to the printer; carry set when the
; printer did not get ready, and the rest of the text is dropped.
print_string:
        ld a,(hl)
        or a
        ret z
        call print_byte
        ret c
        inc hl
        jr print_string

; Byte A to the printer: wait while it is busy (bit 0 of port 233), for a
; while only, then latch the byte in port 232 and strobe bit 0 of port 233
; from 1 to 0. Carry set when the printer stayed busy: the byte is lost.
print_byte:
        push hl
        ld h,a
        ld de,0
_wait:
        in a,(PORT_PRINT_CTRL)
        bit 0,a
        jr z,_ready
        dec de
        ld a,d
        or e
        jr nz,_wait
        pop hl
        scf
        ret
_ready:
        ld a,h
        out (PORT_PRINT_DATA),a
        ld a,1
        out (PORT_PRINT_CTRL),a
        xor a                   ; also clears carry
        out (PORT_PRINT_CTRL),a
        pop hl
        ret

; The colours of CLUT entries 0-15, as machine colour bytes (bits 6, 5, 4:
; green, red, blue high; bit 3 brightness; bits 2, 1, 0: green, red, blue
; low).
palette:
        db 00h                  ; 0 black
        db 11h                  ; 1 blue
        db 22h                  ; 2 red
        db 7Fh                  ; 3 white
        db 33h                  ; 4 magenta
        db 44h                  ; 5 green
        db 55h                  ; 6 cyan
        db 66h                  ; 7 yellow
        db 08h                  ; 8 dark grey
        db 70h                  ; 9 grey
        db 10h                  ; 10 dark blue
        db 20h                  ; 11 dark red
        db 40h                  ; 12 dark green
        db 2Eh                  ; 13 orange
        db 4Ch                  ; 14 light green
        db 19h                  ; 15 the border's violet blue

bar_fills:
        db C_WHITE * 11h, C_YELLOW * 11h, C_CYAN * 11h, C_GREEN * 11h
        db C_MAGENTA * 11h, C_RED * 11h, C_BLUE * 11h, C_BLACK * 11h

title_text:     db "ORVANE TEST CARD", 0
frame_text:     db "FRAME", 0
help_text:      db "P: PRINT   M: MODE 3", 0
keys_text:      db "KEYS", 0
footer_text:    db "F10 QUIT  F11 RESET", 0
mode3_title:    db "ORVANE MODE 3", 0
mode3_help:     db "M: MODE 4", 0
print_text:     db "ORVANE TEST CARD - FRAME ", 0
crlf_text:      db 13, 10, 0

        include "font.asm"

        ds 4000h - $, 0FFh
